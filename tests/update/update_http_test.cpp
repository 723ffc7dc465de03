// Fetching over real HTTPS on the loopback interface, from a server this test starts.
#include <gtest/gtest.h>

#include <numeric>

#include "support/temp_dir.hpp"
#include "tools.hpp"
#include "vp/update/http.hpp"

namespace vp::update {
namespace {

// Calls fetch against two servers on the loopback interface that serve one temporary folder: one
// over HTTPS with TLS files generated for the suite, one over plain HTTP. "small" holds ten digits
// and "big" holds 200000 bytes. The path prefixes the tests use (/files, /chunked, /truncated,
// /hang, /redirect, /status) choose how the server answers. options() builds the FetchOptions each
// test starts from: a label that appears in error texts, a byte limit of 1 << 20 (1048576) by
// default, the generated certificate as the CA file, and a 5-second connect and 20-second total
// timeout. The tests check the start and chunk events of a streamed body, the exact text of each
// failure, and when plain HTTP is accepted.
class UpdateHttp : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new test::TempDir();
    std::filesystem::create_directories(dir_->path() / "www");
    test::write_file(dir_->path() / "www" / "small", "0123456789");
    std::string big(200'000, '\0');
    // i * 7 is cut down to a char, so the bytes cycle through varying values instead of being all
    // equal.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
    test::write_file(dir_->path() / "www" / "big", big);
    tls_ = new test::TlsFiles(test::TlsFiles::make(dir_->path() / "tls"));
    https_ = new test::LoopbackServer(dir_->path() / "www", *tls_);
    http_ = new test::LoopbackServer(dir_->path() / "www");
  }
  static void TearDownTestSuite() {
    delete http_;
    delete https_;
    delete tls_;
    delete dir_;
  }

  static FetchOptions options(std::string what = "update manifest", std::uint64_t max = 1 << 20) {
    FetchOptions o;
    o.what = std::move(what);
    o.max_bytes = max;
    o.ca_file = tls_->cert.string();
    o.connect_timeout_ms = 5000;
    o.total_timeout_ms = 20'000;
    return o;
  }

  static inline test::TempDir* dir_ = nullptr;
  static inline test::TlsFiles* tls_ = nullptr;
  static inline test::LoopbackServer* https_ = nullptr;
  static inline test::LoopbackServer* http_ = nullptr;
};

// The start callback fires once: with 200000 when /files announces the length, and with an empty
// optional for /chunked. The chunk callback fires more than once, and its sizes add up to the
// body.
TEST_F(UpdateHttp, StreamsWithStartAndChunkEventsThatAddUp) {
  for (const char* path : {"/files/big", "/chunked/big"}) {
    std::vector<std::optional<std::uint64_t>> starts;
    std::vector<std::size_t> chunks;
    FetchEvents events{[&](std::optional<std::uint64_t> n) { starts.push_back(n); },
                       [&](std::size_t n) { chunks.push_back(n); }};
    auto body = fetch(https_->url(path), options("update package"), events);
    ASSERT_TRUE(body) << body.error();
    EXPECT_EQ(body->size(), 200'000u);
    ASSERT_EQ(starts.size(), 1u);
    if (std::string(path) == "/files/big") {
      EXPECT_EQ(starts[0], 200'000u);
    } else {
      EXPECT_FALSE(starts[0]);
    }
    EXPECT_GT(chunks.size(), 1u);
    EXPECT_EQ(std::accumulate(chunks.begin(), chunks.end(), std::size_t{0}), 200'000u) << path;
  }
}

TEST_F(UpdateHttp, FailuresNameWhatWentWrong) {
  auto quick = options();
  quick.total_timeout_ms = 700;
  auto unverified = options();
  unverified.ca_file.clear();
  auto plain_allowed = options();
  plain_allowed.allow_plain_http = true;
  struct Case {
    std::string name;
    std::string url;
    FetchOptions options;
    std::string error;  // a prefix
  };
  // The 1000-byte limit is reported with the same text whether /files announces the length or
  // /chunked exceeds it while streaming. The "cut short" case gets 100000 of 200000 bytes from
  // /truncated. Port 1 on loopback has no listener.
  const Case cases[] = {
      {"announced too large", https_->url("/files/big"), options("update manifest", 1000),
       "the update manifest is larger than 1000 bytes"},
      {"streamed too large", https_->url("/chunked/big"), options("update manifest", 1000),
       "the update manifest is larger than 1000 bytes"},
      {"cut short", https_->url("/truncated/big"), options("update package"),
       "the update package is incomplete: received 100000 of 200000 bytes"},
      {"hangs", https_->url("/hang"), quick, "the update server did not deliver the update manifest in time"},
      {"redirect to plain HTTP", https_->url("/redirect?to=" + http_->url("/files/small")), options(),
       "the update server redirected the update manifest to an address that is not HTTPS: " +
           http_->url("/files/small")},
      {"plain HTTP", http_->url("/files/small"), options(),
       "the address of the update manifest is not an HTTPS address: " + http_->url("/files/small")},
      {"not HTTP at all", "file:///etc/passwd", plain_allowed,
       "the address of the update manifest is not an HTTPS address: file:///etc/passwd"},
      {"not found", https_->url("/files/missing"), options(),
       "the update server answered HTTP 404 for the update manifest"},
      {"server error", https_->url("/status/503"), options(),
       "the update server answered HTTP 503 for the update manifest"},
      {"unknown certificate", https_->url("/files/small"), unverified, "could not fetch the update manifest: "},
      {"nobody listening", "https://127.0.0.1:1/x", options(), "could not fetch the update manifest: "},
  };
  for (const auto& c : cases) {
    auto body = fetch(c.url, c.options);
    // Every case must fail, and only the start of the error text is compared, since the connection
    // failures carry a library message after the prefix.
    ASSERT_FALSE(body) << c.name;
    EXPECT_TRUE(body.error().starts_with(c.error)) << c.name << ": " << body.error();
  }
}

// With allow_plain_http set, plain HTTP is fetched, and a redirect from HTTPS to plain HTTP is
// then followed as well.
TEST_F(UpdateHttp, PlainHttpOnlyWhenAllowed) {
  auto o = options();
  o.allow_plain_http = true;
  auto body = fetch(http_->url("/files/small"), o);
  ASSERT_TRUE(body) << body.error();
  EXPECT_EQ(std::string(body->begin(), body->end()), "0123456789");
  // An HTTPS answer may still redirect to plain HTTP then.
  auto redirected = fetch(https_->url("/redirect?to=" + http_->url("/files/small")), o);
  EXPECT_TRUE(redirected);
}

}  // namespace
}  // namespace vp::update
