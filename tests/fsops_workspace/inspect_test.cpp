// Workspace inspection and the names that never count.
#include "vp/fsops/inspect.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include "support/temp_dir.hpp"
#include "support/unprivileged.hpp"
#include "vp/os/fs.hpp"

namespace vp::fsops {
namespace {

namespace fs = std::filesystem;

// The process id makes this the probe name an inspection from this same process is expected to
// use. The leading dot makes it an ignorable name, as the ".vp-write-test-1" case below shows.
std::string probe_name() { return ".vp-write-test-" + std::to_string(::getpid()); }

// Names of the folder in the order the system lists them.
std::vector<std::string> listing_order(const fs::path& folder) {
  // Collects names in the order the directory reader yields them. The limit tests cut their
  // expectations from this order rather than a sorted one, because the limits apply to whichever
  // entries are listed first.
  std::vector<std::string> out;
  auto listing = os::open_dir(folder);
  while (auto entry = listing->next()) out.push_back((*entry)->name);
  return out;
}

// A folder counts as a workspace once it holds the data file. Only the file's presence is tested,
// so "{}" is enough content.
void make_workspace(const fs::path& folder) {
  fs::create_directories(folder);
  test::write_file(folder / DATA_FILE_NAME, "{}");
}

// Any name with a leading dot matches, even "." alone, and the empty name does not. The two system
// names match in any ASCII case but only exactly. A trailing space, a missing or extra extension,
// a prefix, or a multi-byte letter in place of an ASCII one all fail.
TEST(IsIgnorableName, DotNamesAndTwoSystemFilesInAnyAsciiCase) {
  const std::pair<const char*, bool> cases[] = {
      {"", false},           {".", true},
      {".git", true},        {".vp-write-test-1", true},
      {"desktop.ini", true}, {"DESKTOP.INI", true},
      {"Desktop.Ini", true}, {"thumbs.db", true},
      {"THUMBS.DB", true},   {"desktop.ini ", false},
      {"desktop.in", false}, {"desktop.ini.bak", false},
      {"thumbs.d", false},   {"xthumbs.db", false},
      {"a.", false},         {"d\xC3\xA9sktop.ini", false},
  };
  // The quoted name shows which case failed, including an empty name or one with a trailing space.
  for (const auto& [name, expected] : cases) EXPECT_EQ(is_ignorable_name(name), expected) << '"' << name << '"';
}

// Only ignorable names, files and folders alike, give false. Adding one ordinary file turns the
// answer to true.
TEST(HasMeaningfulEntry, FalseForIgnorableNamesOnly) {
  test::TempDir dir;
  test::write_file(dir / "desktop.ini", "");
  test::write_file(dir / "THUMBS.DB", "");
  test::write_file(dir / ".hidden", "");
  fs::create_directory(dir / ".git");
  auto listing = os::open_dir(dir.path());
  EXPECT_FALSE(has_meaningful_entry(*listing));
  test::write_file(dir / "notes.txt", "");
  // Opened again after the file is written, so the second check reads a listing that includes it.
  listing = os::open_dir(dir.path());
  EXPECT_TRUE(has_meaningful_entry(*listing));
}

// A missing path, the empty string and a regular file all give the same all-false, zero-count
// result. Only "exists" differs, and it is true just for the file. ordered_json keeps the field
// order, so the dumped text also pins the key order.
TEST(InspectWorkspace, NotAFolder) {
  test::TempDir dir;
  test::write_file(dir / "file", "x");
  struct Case {
    std::string root;
    bool exists;
  };
  const Case cases[] = {{(dir / "missing").string(), false}, {"", false}, {(dir / "file").string(), true}};
  for (const auto& c : cases) {
    auto got = inspect_workspace(c.root);
    EXPECT_EQ(nlohmann::ordered_json(got).dump(),
              std::string(R"({"exists":)") + (c.exists ? "true" : "false") +
                  R"(,"isDir":false,"writable":false,"hasJson":false,"hasGenshinDir":false,"hasHsrDir":false,)"
                  R"("entryCount":0,"childWorkspaces":[]})")
        << c.root;
  }
  // Inspecting these paths must leave nothing new beside them, such as a probe file.
  EXPECT_EQ(test::names_in(dir.path()), std::vector<std::string>{"file"});
}

TEST(InspectWorkspace, EmptyFolderIsWritableAndStaysEmpty) {
  test::TempDir dir;
  EXPECT_EQ(nlohmann::ordered_json(inspect_workspace(dir.str())).dump(),
            R"({"exists":true,"isDir":true,"writable":true,"hasJson":false,"hasGenshinDir":false,"hasHsrDir":false,)"
            R"("entryCount":0,"childWorkspaces":[]})");
  // "writable" came out true, yet the folder is empty afterwards, so whatever the write check
  // creates is gone again.
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

// A dot-named folder is skipped entirely, even when it holds the data file. It is neither counted
// nor listed as a child workspace.
TEST(InspectWorkspace, IgnorableNamesDoNotCount) {
  test::TempDir dir;
  test::write_file(dir / "desktop.ini", "");
  test::write_file(dir / "THUMBS.DB", "");
  test::write_file(dir / ".DS_Store", "");
  fs::create_directory(dir / ".hidden-workspace");
  test::write_file(dir / ".hidden-workspace" / DATA_FILE_NAME, "{}");
  auto got = inspect_workspace(dir.str());
  EXPECT_EQ(got.entry_count, 0u);
  EXPECT_TRUE(got.child_workspaces.empty());
}

// Three entries are counted: the data file, the first game folder, and a plain file that has the
// second game folder's name. That file counts as an entry but does not set has_hsr_dir, because
// only a folder does.
TEST(InspectWorkspace, DataFileAndGameFoldersCount) {
  test::TempDir dir;
  make_workspace(dir.path());
  fs::create_directory(dir / "Genshin Impact");
  test::write_file(dir / "Honkai Star Rail", "a file, not the folder");
  auto got = inspect_workspace(dir.str());
  EXPECT_TRUE(got.has_json);
  EXPECT_TRUE(got.has_genshin_dir);
  EXPECT_FALSE(got.has_hsr_dir);
  EXPECT_EQ(got.entry_count, 3u);
}

TEST(InspectWorkspace, WritableWithoutProbeWhenTheDataFileIsThere) {
  test::TempDir dir;
  // A leftover probe file makes the probe fail, so only the data file can make it writable.
  test::write_file(dir / probe_name(), "");
  // With the probe's name already taken and no data file, the probe fails and the folder reads as
  // not writable.
  EXPECT_FALSE(inspect_workspace(dir.str()).writable);
  make_workspace(dir.path());
  // The data file alone is enough to report the folder as writable.
  EXPECT_TRUE(inspect_workspace(dir.str()).writable);
  // Both files are still there and nothing else was added, so the inspection neither removed the
  // leftover probe nor left a new one.
  EXPECT_EQ(test::names_in(dir.path()), (std::vector<std::string>{probe_name(), std::string(DATA_FILE_NAME)}));
}

// Folders that carry the data file's name are not the data file. "sub" is therefore no child
// workspace, and the root has no JSON. The two folders at the top level, "sub" and the one with
// the data file's name, give the count of 2.
TEST(InspectWorkspace, DataFileFolderIsNotAWorkspace) {
  test::TempDir dir;
  fs::create_directories(dir / "sub" / DATA_FILE_NAME);
  fs::create_directories(dir.path() / DATA_FILE_NAME);
  auto got = inspect_workspace(dir.str());
  EXPECT_FALSE(got.has_json);
  EXPECT_TRUE(got.child_workspaces.empty());
  EXPECT_EQ(got.entry_count, 2u);
}

TEST(InspectWorkspace, ReadOnlyFolderWithoutDataFileIsNotWritable) {
  test::TempDir dir;
  fs::create_directory(dir / "ro");
  // Others may only read and enter "ro", and the parent gains others_exec so an unprivileged user
  // can reach it. Run as that user, the probe cannot create a file, and with no data file the
  // folder reads as not writable.
  fs::permissions(dir / "ro", fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(dir.path(), fs::perms::others_exec, fs::perm_options::add);
  const std::string root = (dir / "ro").string();
  EXPECT_EQ(test::as_nobody([&] { return nlohmann::ordered_json(inspect_workspace(root)).dump(); }),
            R"({"exists":true,"isDir":true,"writable":false,"hasJson":false,"hasGenshinDir":false,"hasHsrDir":false,)"
            R"("entryCount":0,"childWorkspaces":[]})");
}

// Six thousand ordinary files exceed the limit, and the count stops exactly at it.
TEST(InspectWorkspace, EntryCountStopsAtTheLimit) {
  test::TempDir dir;
  for (int i = 0; i < 6000; ++i) test::write_file(dir / ("f" + std::to_string(i)), "");
  EXPECT_EQ(inspect_workspace(dir.str()).entry_count, INSPECT_ENTRY_LIMIT);
}

TEST(InspectWorkspace, IgnorableEntriesUseUpTheLimit) {
  test::TempDir dir;
  // 5,000 dot-names and 20 that count: only those among the first 5,000 listed are counted.
  for (int i = 0; i < 5000; ++i) test::write_file(dir / ("." + std::to_string(i)), "");
  for (int i = 0; i < 20; ++i) test::write_file(dir / ("f" + std::to_string(i)), "");
  auto order = listing_order(dir.path());
  ASSERT_EQ(order.size(), 5020u);
  // Ignorable entries still use up the limit. Only the entries among the first INSPECT_ENTRY_LIMIT
  // listed are examined, so the expected count is the number of "f" names in that prefix. For
  // example, if 12 of the 20 fall inside it, the expected count is 12.
  order.resize(INSPECT_ENTRY_LIMIT);
  auto expected = static_cast<std::uint64_t>(std::ranges::count_if(order, [](auto& n) { return n[0] == 'f'; }));
  EXPECT_EQ(inspect_workspace(dir.str()).entry_count, expected);
}

// All 25 workspaces are counted as entries, but child_workspaces keeps only the first
// CHILD_WORKSPACE_LIMIT of them, in listing order.
TEST(InspectWorkspace, ChildWorkspacesFirstTwentyInListingOrderAllCounted) {
  test::TempDir dir;
  for (int i = 0; i < 25; ++i) make_workspace(dir / ("ws" + std::to_string(i)));
  auto got = inspect_workspace(dir.str());
  EXPECT_EQ(got.entry_count, 25u);
  auto order = listing_order(dir.path());
  order.resize(CHILD_WORKSPACE_LIMIT);
  EXPECT_EQ(got.child_workspaces, order);
}

TEST(InspectWorkspace, ChildWorkspaceThroughALinkAndWithAnInvalidName) {
  test::TempDir dir;
  fs::create_directory(dir / "root");
  make_workspace(dir / "elsewhere");
  // A symlink to a folder holding the data file is reported as a child, under the link's own name.
  fs::create_directory_symlink(dir / "elsewhere", dir / "root/linked");
  // The explicit length of 4 keeps the 0xff byte, which makes the name invalid UTF-8.
  make_workspace(dir / "root" / std::string("bad\xff", 4));
  auto got = inspect_workspace((dir / "root").string());
  // Sorted because only membership matters here. The invalid byte comes back replaced, so the name
  // stays reportable.
  std::sort(got.child_workspaces.begin(), got.child_workspaces.end());
  EXPECT_EQ(got.child_workspaces, (std::vector<std::string>{"bad\xEF\xBF\xBD", "linked"}));
}

}  // namespace
}  // namespace vp::fsops
