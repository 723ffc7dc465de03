// The no-replace rename on a file system that does not know RENAME_NOREPLACE (some network and FUSE
// mounts). This test program's own renameat2 answers as such a file system does.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>

#include <cerrno>

#include "support/temp_dir.hpp"
#include "vp/os/fs.hpp"

extern "C" int renameat2(int, const char*, int, const char*, unsigned int) {
  errno = EINVAL;
  return -1;
}

namespace vp::os {
namespace {

TEST(RenameNoReplaceFallback, MovesToAFreeNameAndNeverReplaces) {
  test::TempDir dir;
  test::write_file(dir / "new", "new");
  test::write_file(dir / "taken", "old");

  auto refused = rename_noreplace(dir / "new", dir / "taken");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, ErrorKind::already_exists);
  EXPECT_EQ(test::read_file(dir / "taken"), "old");
  EXPECT_EQ(test::read_file(dir / "new"), "new");

  ASSERT_TRUE(rename_noreplace(dir / "new", dir / "free"));
  EXPECT_EQ(test::read_file(dir / "free"), "new");
  EXPECT_EQ(test::names_in(dir.path()), (std::vector<std::string>{"free", "taken"}));
}

}  // namespace
}  // namespace vp::os
