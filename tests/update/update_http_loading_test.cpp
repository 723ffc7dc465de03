// libcurl is loaded by the first fetch, not with the program. An executable of its own, so that no other
// test has fetched anything before.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/temp_dir.hpp"
#include "tools.hpp"
#include "vp/update/http.hpp"

namespace vp::update {
namespace {

bool libcurl_mapped() {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    if (line.find("/libcurl.so") != std::string::npos) return true;
  }
  return false;
}

TEST(UpdateHttpLoading, LibcurlIsLoadedByTheFirstFetch) {
  EXPECT_FALSE(libcurl_mapped());

  test::TempDir dir;
  std::filesystem::create_directories(dir.path() / "www");
  test::write_file(dir.path() / "www" / "small", "0123456789");
  test::LoopbackServer server(dir.path() / "www");
  FetchOptions options;
  options.allow_plain_http = true;
  auto body = fetch(server.url("/files/small"), options);
  ASSERT_TRUE(body) << body.error();
  EXPECT_EQ(std::string(body->begin(), body->end()), "0123456789");
  EXPECT_TRUE(libcurl_mapped());
}

}  // namespace
}  // namespace vp::update
