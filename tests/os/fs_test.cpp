// The platform layer's file operations against the real file system.
#include <gtest/gtest.h>

#include <map>

#include "support/temp_dir.hpp"
#include "vp/os/fs.hpp"
#include "vp/os/process.hpp"

namespace vp::os {
namespace {

TEST(OsFs, ErrorsCarryNumberTextAndCategory) {
  test::TempDir dir;
  auto missing = read_file(dir / "missing");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code, ENOENT);
  EXPECT_EQ(missing.error().kind, ErrorKind::not_found);
  EXPECT_EQ(missing.error().text, "No such file or directory (os error 2)");

  test::write_file(dir / "f", "x");
  EXPECT_EQ(create_new(dir / "f").error().kind, ErrorKind::already_exists);
  EXPECT_EQ(metadata(dir / "f/inner").error().kind, ErrorKind::not_found);  // ENOTDIR

  auto nul = metadata(std::string("a\0b", 3));
  EXPECT_EQ(nul.error().code, 0);
  EXPECT_EQ(nul.error().text, "file name contained an unexpected NUL byte");
}

TEST(OsFs, WriteReadRename) {
  test::TempDir dir;
  std::string big(300000, 'q');
  {
    auto file = create_new(dir / "a");
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->write_all({reinterpret_cast<const std::uint8_t*>(big.data()), big.size()}));
    ASSERT_TRUE(file->flush());
    ASSERT_TRUE(file->close());
  }
  auto read = read_file(dir / "a");
  ASSERT_TRUE(read);
  EXPECT_EQ(std::string(read->begin(), read->end()), big);
  EXPECT_EQ(metadata(dir / "a")->size, big.size());

  test::write_file(dir / "b", "b");
  EXPECT_EQ(rename_noreplace(dir / "a", dir / "b").error().kind, ErrorKind::already_exists);
  ASSERT_TRUE(rename_replace(dir / "a", dir / "b"));
  EXPECT_EQ(test::names_in(dir.path()), std::vector<std::string>{"b"});
  ASSERT_TRUE(sync_dir(dir.path()));
}

TEST(OsFs, LinksFollowedOrNot) {
  test::TempDir dir;
  std::filesystem::create_directory(dir / "d");
  std::filesystem::create_directory_symlink(dir / "d", dir / "l");
  EXPECT_EQ(metadata(dir / "l")->type, FileType::directory);
  EXPECT_EQ(symlink_metadata(dir / "l")->type, FileType::symlink);
  EXPECT_EQ(os::canonical(dir / "l").value(), os::canonical(dir / "d").value());
}

TEST(OsFs, CreateDirAllAndRemove) {
  test::TempDir dir;
  ASSERT_TRUE(create_dir_all(dir / "a/b/c"));
  ASSERT_TRUE(create_dir_all(dir / "a/b/c"));
  test::write_file(dir / "file", "x");
  EXPECT_EQ(create_dir_all(dir / "file").error().kind, ErrorKind::already_exists);
  // A file in the way further up counts as already existing too, however deep the wanted folder.
  EXPECT_EQ(create_dir_all(dir / "file/sub").error().kind, ErrorKind::already_exists);
  EXPECT_EQ(create_dir_all(dir / "file/sub/deeper").error().kind, ErrorKind::already_exists);
  EXPECT_EQ(remove_empty_dir(dir / "a").error().code, ENOTEMPTY);
  EXPECT_EQ(delete_file(dir / "a").error().kind, ErrorKind::permission_denied);
  ASSERT_TRUE(delete_file(dir / "file"));
  EXPECT_EQ(delete_file(dir / "file").error().kind, ErrorKind::not_found);
}

TEST(OsFs, ListsEntriesWithTypes) {
  test::TempDir dir;
  test::write_file(dir / "f", "x");
  std::filesystem::create_directory(dir / "d");
  auto reader = open_dir(dir.path());
  ASSERT_TRUE(reader);
  std::map<std::string, FileType> seen;
  while (auto entry = reader->next()) {
    ASSERT_TRUE(*entry);
    seen[(*entry)->name] = (*entry)->type;
  }
  EXPECT_EQ(seen, (std::map<std::string, FileType>{{"d", FileType::directory}, {"f", FileType::regular}}));
  EXPECT_EQ(open_dir(dir / "f").error().kind, ErrorKind::not_found);
}

TEST(OsProcess, FoldersAndClock) {
  EXPECT_GT(system_time_ns(), 1'600'000'000'000'000'000ull);
  auto exe = executable_path();
  ASSERT_TRUE(exe);
  EXPECT_EQ(exe->filename(), "os_tests");
  ::setenv("XDG_DATA_HOME", "/tmp/xdg-data", 1);
  EXPECT_EQ(user_data_dir().value(), "/tmp/xdg-data");
  ::setenv("XDG_DATA_HOME", "relative", 1);  // ignored: only an absolute path counts
  ::setenv("HOME", "/home/someone", 1);
  EXPECT_EQ(user_data_dir().value(), "/home/someone/.local/share");
}

}  // namespace
}  // namespace vp::os
