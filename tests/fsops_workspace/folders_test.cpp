// Testing, creating, listing, renaming and removing entries of a workspace folder.
#include "vp/fsops/folders.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

#include "support/temp_dir.hpp"
#include "support/unprivileged.hpp"
#include "vp/fsops/errors.hpp"

namespace vp::fsops {
namespace {

using fsops::coded_text;

namespace fs = std::filesystem;

// The error text of a failed call, or "ok".
template <class T>
std::string answer(const CodedResult<T>& got) {
  return got ? "ok" : coded_text(got.error());
}

class Folders : public ::testing::Test {
 protected:
  test::TempDir dir_;
  // A string copy of the temporary folder's path, since the functions under test take strings.
  std::string root() const { return dir_.str(); }
};

// An empty relative path means the root itself for every function.
TEST_F(Folders, EmptyRelNamesTheRoot) {
  test::write_file(dir_ / "a.txt", "a");
  EXPECT_EQ(path_exists(root(), ""), true);
  auto listed = list_dir(root(), "");
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ((*listed)[0].name, "a.txt");
  EXPECT_EQ(answer(ensure_dir(root(), "")), "ok");
  EXPECT_EQ(answer(remove_file(root(), "")), "INVALID_PATH: refusing to remove a folder");
  // Moving the root into itself is refused by the system.
  EXPECT_EQ(answer(rename_file(root(), "", "b")), "IO: rename: Invalid argument (os error 22)");
  // The refused remove and rename left the root's content in place.
  EXPECT_TRUE(fs::exists(dir_ / "a.txt"));
}

// An empty relative path lets remove_empty_dir remove the root itself, and removing a root that is
// already gone also succeeds.
TEST_F(Folders, EmptyRelRemovesAnEmptyRootAndMissingRootIsSuccess) {
  fs::create_directory(dir_ / "ws");
  const std::string ws = (dir_ / "ws").string();
  EXPECT_EQ(answer(remove_empty_dir(ws, "")), "ok");
  EXPECT_FALSE(fs::exists(ws));
  EXPECT_EQ(answer(remove_empty_dir(ws, "")), "ok");
}

// A missing root is treated differently per call: queries report false or NOT_FOUND, removals
// succeed, and ensure_dir and rename_file refuse.
TEST_F(Folders, MissingRoot) {
  const std::string missing = (dir_ / "gone").string();
  struct Case {
    const char* command;
    std::function<std::string()> call;
    std::string expected;
  };
  const Case cases[] = {
      {"path_exists", [&] { return std::string(*path_exists(missing, "a") ? "true" : "false"); }, "false"},
      {"list_dir", [&] { return answer(list_dir(missing, "")); },
       "NOT_FOUND: list folder: No such file or directory (os error 2)"},
      {"remove_file", [&] { return answer(remove_file(missing, "a")); }, "ok"},
      {"remove_empty_dir", [&] { return answer(remove_empty_dir(missing, "a")); }, "ok"},
      {"ensure_dir", [&] { return answer(ensure_dir(missing, "a")); },
       "UNAVAILABLE: workspace folder is not available: " + missing},
      {"rename_file", [&] { return answer(rename_file(missing, "a", "b")); },
       "UNAVAILABLE: workspace folder is not available: " + missing},
  };
  for (const auto& c : cases) EXPECT_EQ(c.call(), c.expected) << c.command;
  // No call recreates the missing root.
  EXPECT_FALSE(fs::exists(missing));
}

// Each relative path is rejected, and the error repeats it verbatim: a parent step, a trailing
// slash, a leading slash, an empty component, a backslash, a drive-like colon and a "." component.
// An empty root is reported either as an empty path or as an unavailable folder, depending on the
// call.
TEST_F(Folders, RefusedPathsAndEmptyRootChangeNothing) {
  test::write_file(dir_ / "f", "x");
  fs::create_directory(dir_ / "d");
  const std::string unsafe = "INVALID_PATH: unsafe relative path: ";
  const std::string empty = "INVALID_PATH: empty workspace path";
  const std::string no_root = "UNAVAILABLE: workspace folder is not available: ";
  struct Case {
    const char* command;
    std::function<std::string(const std::string& root, const std::string& rel)> call;
    std::string for_empty_root;
  };
  const Case cases[] = {
      {"path_exists", [](auto& r, auto& p) { return answer(path_exists(r, p)); }, empty},
      {"ensure_dir", [](auto& r, auto& p) { return answer(ensure_dir(r, p)); }, no_root},
      {"list_dir", [](auto& r, auto& p) { return answer(list_dir(r, p)); }, empty},
      {"rename_file from", [](auto& r, auto& p) { return answer(rename_file(r, p, "g")); }, no_root},
      {"rename_file to", [](auto& r, auto& p) { return answer(rename_file(r, "f", p)); }, no_root},
      {"remove_file", [](auto& r, auto& p) { return answer(remove_file(r, p)); }, empty},
      {"remove_empty_dir", [](auto& r, auto& p) { return answer(remove_empty_dir(r, p)); }, empty},
  };
  for (const auto& c : cases) {
    // Taking each literal as a std::string lets unsafe + rel concatenate.
    for (const std::string rel : {"../f", "d/", "/f", "d//f", "a\\b", "C:x", "./d"}) {
      EXPECT_EQ(c.call(root(), rel), unsafe + rel) << c.command << " " << rel;
    }
    EXPECT_EQ(c.call("", "f"), c.for_empty_root) << c.command;
  }
  // None of the refusals touched the folder.
  EXPECT_EQ(test::names_in(dir_.path()), (std::vector<std::string>{"d", "f"}));
  EXPECT_TRUE(fs::is_empty(dir_ / "d"));
}

// Creating a folder that already exists succeeds. A file at the target, or on the way to it, gives
// EXISTS with errno 17, and the file keeps its contents.
TEST_F(Folders, EnsureDirCreatesEveryLevelAndRefusesAFileInTheWay) {
  EXPECT_EQ(answer(ensure_dir(root(), "a/b/c")), "ok");
  EXPECT_TRUE(fs::is_directory(dir_ / "a/b/c"));
  EXPECT_EQ(answer(ensure_dir(root(), "a/b/c")), "ok");
  test::write_file(dir_ / "a/file", "x");
  EXPECT_EQ(answer(ensure_dir(root(), "a/file")), "EXISTS: create folder a/file: File exists (os error 17)");
  EXPECT_EQ(answer(ensure_dir(root(), "a/file/sub")), "EXISTS: create folder a/file/sub: File exists (os error 17)");
  EXPECT_EQ(test::read_file(dir_ / "a/file"), "x");
}

// Moves work across folders for files and whole folders alike, provided the target's parent
// exists.
TEST_F(Folders, RenameMovesFilesAndFoldersAcrossFolders) {
  fs::create_directories(dir_ / "media/sub");
  test::write_file(dir_ / "media/sub/img.png", "png");
  fs::create_directory(dir_ / "other");
  EXPECT_EQ(answer(rename_file(root(), "media/sub/img.png", "other/img-1.png")), "ok");
  EXPECT_EQ(test::read_file(dir_ / "other/img-1.png"), "png");
  EXPECT_EQ(answer(rename_file(root(), "media/sub", "other/moved")), "ok");
  EXPECT_TRUE(fs::is_directory(dir_ / "other/moved"));
  EXPECT_FALSE(fs::exists(dir_ / "media/sub"));
}

// Any existing target is refused, including the source itself. A missing source is reported before
// the target is examined. A target parent that is missing, or is a file, is reported as
// unavailable.
TEST_F(Folders, RenameRefusals) {
  test::write_file(dir_ / "a", "A");
  test::write_file(dir_ / "b", "B");
  fs::create_directory(dir_ / "d");
  struct Case {
    const char* from;
    const char* to;
    std::string expected;
  };
  const Case cases[] = {
      {"a", "b", "EXISTS: b already exists"},
      {"a", "a", "EXISTS: a already exists"},
      {"a", "d", "EXISTS: d already exists"},
      {"missing", "b", "NOT_FOUND: missing not found"},  // the source is tested first
      {"missing", "new", "NOT_FOUND: missing not found"},
      {"a", "nofolder/a", "UNAVAILABLE: folder not available for nofolder/a"},
      {"a", "b/a", "UNAVAILABLE: folder not available for b/a"},
  };
  for (const auto& c : cases) EXPECT_EQ(answer(rename_file(root(), c.from, c.to)), c.expected) << c.from << " " << c.to;
  EXPECT_EQ(test::read_file(dir_ / "a"), "A");
  EXPECT_EQ(test::read_file(dir_ / "b"), "B");
  EXPECT_EQ(test::names_in(dir_.path()), (std::vector<std::string>{"a", "b", "d"}));
}

// Existence is judged through the link, so a broken link is "not found" and stays in place.
TEST_F(Folders, RenameOfABrokenLinkIsNotFound) {
  fs::create_symlink(dir_ / "nowhere", dir_ / "link");
  EXPECT_EQ(answer(rename_file(root(), "link", "x")), "NOT_FOUND: link not found");
  EXPECT_TRUE(fs::is_symlink(dir_ / "link"));
}

// Removing a missing file succeeds. Folders are refused, and so are links to folders, so the link
// is not removed either.
TEST_F(Folders, RemoveFile) {
  test::write_file(dir_ / "f", "x");
  fs::create_directory(dir_ / "d");
  fs::create_directory_symlink(dir_ / "d", dir_ / "link-to-d");
  EXPECT_EQ(answer(remove_file(root(), "f")), "ok");
  EXPECT_FALSE(fs::exists(dir_ / "f"));
  EXPECT_EQ(answer(remove_file(root(), "f")), "ok");
  EXPECT_EQ(answer(remove_file(root(), "d")), "INVALID_PATH: refusing to remove a folder");
  EXPECT_EQ(answer(remove_file(root(), "link-to-d")), "INVALID_PATH: refusing to remove a folder");
  EXPECT_EQ(test::names_in(dir_.path()), (std::vector<std::string>{"d", "link-to-d"}));
}

// Only a truly empty folder is removed: desktop.ini or a dot file keeps it (errno 39), a file at
// the path gives errno 20, and a missing folder counts as success.
TEST_F(Folders, RemoveEmptyDirOnlyRemovesEmptyFolders) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
    std::string expected;
  };
  const std::string not_empty = "IO: remove folder: Directory not empty (os error 39)";
  const Case cases[] = {
      {"empty", [](auto& p) { fs::create_directory(p); }, "ok"},
      {"desktop.ini only",
       [](auto& p) {
         fs::create_directory(p);
         test::write_file(p / "desktop.ini", "");
       },
       not_empty},
      {"dot file only",
       [](auto& p) {
         fs::create_directory(p);
         test::write_file(p / ".hidden", "");
       },
       not_empty},
      {"a file", [](auto& p) { test::write_file(p, "x"); }, "IO: remove folder: Not a directory (os error 20)"},
      {"missing", [](auto&) {}, "ok"},
  };
  for (const auto& c : cases) {
    const fs::path path = dir_ / "target";
    c.make(path);
    EXPECT_EQ(answer(remove_empty_dir(root(), "target")), c.expected) << c.name;
    // The target remains exactly when the call did not succeed.
    EXPECT_EQ(fs::exists(path), c.expected != "ok") << c.name;
    // The same path is reused by every case, so whatever is left is cleared first.
    fs::remove_all(path);
  }
}

// Hidden and system-looking names are listed too. A folder's size is 0, not the sum of its
// contents, and a link to a folder is not marked as a folder. The 0xFF byte, which is not valid
// UTF-8, comes back as U+FFFD encoded in UTF-8.
TEST_F(Folders, ListDirReportsEveryEntryAsTheListingRecordsIt) {
  test::write_file(dir_ / "five.png", "12345");
  test::write_file(dir_ / ".hidden", "");
  test::write_file(dir_ / "desktop.ini", "ini");
  test::write_file(dir_ / "Thumbs.db", "");
  fs::create_directory(dir_ / "folder");
  test::write_file(dir_ / "folder/inner", "not summed");
  fs::create_directory_symlink(dir_ / "folder", dir_ / "link-to-folder");
  test::write_file(dir_ / std::string("bad\xff", 4), "");
  auto listed = list_dir(root(), "");
  ASSERT_TRUE(listed);
  std::map<std::string, std::pair<bool, std::uint64_t>> got;
  // Keyed by name, so the order of the listing does not matter.
  for (const auto& e : *listed) got[e.name] = {e.is_dir, e.size};
  const std::uint64_t link_size = (dir_ / "folder").string().size();  // a link records its target's length
  const std::map<std::string, std::pair<bool, std::uint64_t>> expected = {
      {"five.png", {false, 5}},        {".hidden", {false, 0}}, {"desktop.ini", {false, 3}},
      {"Thumbs.db", {false, 0}},       {"folder", {true, 0}},   {"link-to-folder", {false, link_size}},
      {"bad\xEF\xBF\xBD", {false, 0}},
  };
  EXPECT_EQ(got, expected);
}

TEST_F(Folders, ListDirKeepsEntriesItCannotMeasure) {
  // Readable but not searchable for others: the unprivileged user sees the names and kinds, not the sizes.
  fs::permissions(dir_.path(), fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
  fs::create_directory(dir_ / "shut");
  test::write_file(dir_ / "shut/a.txt", "abc");
  fs::create_directory(dir_ / "shut/sub");
  // Others may read "shut" but not search it, so its entries cannot be measured and are listed
  // with size 0, while their kinds are still reported.
  fs::permissions(dir_ / "shut", fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
  const std::string r = root();
  const std::string listed = test::as_nobody([&] {
    auto entries = list_dir(r, "shut");
    if (!entries) return coded_text(entries.error());
    // Sorted by name because the listing order is not fixed.
    std::ranges::sort(*entries, {}, &DirEntry::name);
    return nlohmann::ordered_json(*entries).dump();
  });
  EXPECT_EQ(listed, R"([{"name":"a.txt","isDir":false,"size":0},{"name":"sub","isDir":true,"size":0}])");
}

TEST_F(Folders, ListDirJsonFormAndFailures) {
  fs::create_directory(dir_ / "sub");
  test::write_file(dir_ / "sub/a", "abc");
  EXPECT_EQ(nlohmann::ordered_json(*list_dir(root(), "sub")).dump(), R"([{"name":"a","isDir":false,"size":3}])");
  // Listing a file is reported as NOT_FOUND, carrying errno 20.
  EXPECT_EQ(answer(list_dir(root(), "sub/a")), "NOT_FOUND: list folder: Not a directory (os error 20)");
  EXPECT_EQ(answer(list_dir(root(), "nope")), "NOT_FOUND: list folder: No such file or directory (os error 2)");
}

// Each call runs as "nobody" against folders it may enter but not change, or not list.
TEST_F(Folders, SystemFailuresCarryTheirContext) {
  // Owned by root and closed to others: the unprivileged user may look but not change or list.
  fs::permissions(dir_.path(), fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
  fs::create_directories(dir_ / "locked/sub");
  test::write_file(dir_ / "locked/f", "x");
  fs::create_directory(dir_ / "closed");
  fs::permissions(dir_ / "closed", fs::perms::owner_all);
  const std::string denied = "Permission denied (os error 13)";
  struct Case {
    const char* command;
    std::function<std::string()> call;
    std::string expected;
  };
  const std::string r = root();
  const Case cases[] = {
      {"ensure_dir", [&] { return answer(ensure_dir(r, "locked/new")); },
       "PERMISSION: create folder locked/new: " + denied},
      {"list_dir", [&] { return answer(list_dir(r, "closed")); }, "PERMISSION: list folder: " + denied},
      {"rename_file", [&] { return answer(rename_file(r, "locked/f", "locked/g")); }, "PERMISSION: rename: " + denied},
      {"remove_file", [&] { return answer(remove_file(r, "locked/f")); }, "PERMISSION: delete file: " + denied},
      {"remove_empty_dir", [&] { return answer(remove_empty_dir(r, "locked/sub")); },
       "PERMISSION: remove folder: " + denied},
      {"path_exists", [&] { return std::string(*path_exists(r, "closed/x") ? "true" : "false"); }, "false"},
  };
  for (const auto& c : cases) EXPECT_EQ(test::as_nobody(c.call), c.expected) << c.command;
  // The refused calls changed nothing inside "locked".
  EXPECT_EQ(test::names_in(dir_ / "locked"), (std::vector<std::string>{"f", "sub"}));
}

// Links are followed: a link to a file exists, a broken link does not, and a path below a regular
// file does not either.
TEST_F(Folders, PathExists) {
  test::write_file(dir_ / "f", "");
  fs::create_directory(dir_ / "d");
  fs::create_symlink(dir_ / "nowhere", dir_ / "broken");
  fs::create_symlink(dir_ / "f", dir_ / "good");
  const std::pair<const char*, bool> cases[] = {
      {"f", true}, {"d", true}, {"good", true}, {"broken", false}, {"missing", false}, {"f/below", false},
  };
  for (const auto& [rel, expected] : cases) EXPECT_EQ(path_exists(root(), rel), expected) << rel;
}

}  // namespace
}  // namespace vp::fsops
