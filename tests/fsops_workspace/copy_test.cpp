// The verified workspace copy.
#include "vp/fsops/copy.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "fsops/coded_text.hpp"
#include "support/temp_dir.hpp"
#include "unprivileged.hpp"
#include "vp/fsops/inspect.hpp"

namespace vp::fsops {
namespace {

using test::text_of;

namespace fs = std::filesystem;

const std::string kInside = "INVALID_PATH: the destination cannot be inside the current workspace (or contain it)";

// Every entry below a folder with its content ("/" for folders), sorted; links are not followed.
std::map<std::string, std::string> tree_of(const fs::path& root) {
  std::map<std::string, std::string> out;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const auto rel = fs::relative(it->path(), root).string();
    out[rel] = it->is_symlink() ? "->" : it->is_directory() ? "/" : test::read_file(it->path());
  }
  return out;
}

class Copy : public ::testing::Test {
 protected:
  test::TempDir dir;
  fs::path src = dir / "Plans";

  void SetUp() override {
    fs::create_directories(src / "Genshin Impact/chars");
    fs::create_directories(src / "Honkai Star Rail");
    test::write_file(src / DATA_FILE_NAME, std::string(2000, 'j'));
    test::write_file(src / "Genshin Impact/a.png", std::string(10, 'a'));
    test::write_file(src / "Genshin Impact/chars/b.png", std::string(20, 'b'));
    test::write_file(src / "Honkai Star Rail/c.png", std::string(30, 'c'));
  }

  std::string copy_to(const fs::path& dst) {
    auto got = copy_workspace(src.string(), dst.string());
    return got ? to_json(*got).dump() : text_of(got.error());
  }
};

TEST_F(Copy, CopiesTheDataFileAndGameFoldersWithCounts) {
  test::write_file(src / "backup.zip", "not copied");
  test::write_file(src / ".hidden-top", "not copied");
  fs::create_directory(src / "Other");
  test::write_file(src / "Genshin Impact/.hidden", "h");
  test::write_file(src / "Genshin Impact/desktop.ini", "ini");
  fs::create_directory(src / "Genshin Impact/empty");
  const auto before = tree_of(src);

  EXPECT_EQ(copy_to(dir / "Copy"), R"({"files":6,"bytes":2064})");
  auto expected = before;
  for (const char* left : {"backup.zip", ".hidden-top", "Other"}) expected.erase(left);
  EXPECT_EQ(tree_of(dir / "Copy"), expected);
  EXPECT_EQ(tree_of(src), before);
}

TEST_F(Copy, CountsOfTheExample) { EXPECT_EQ(copy_to(dir / "Copy"), R"({"files":4,"bytes":2060})"); }

TEST_F(Copy, MissingOrNonFolderGameFolderBecomesAnEmptyFolder) {
  fs::remove_all(src / "Honkai Star Rail");
  fs::remove_all(src / "Genshin Impact");
  test::write_file(src / "Genshin Impact", "a file");
  EXPECT_EQ(copy_to(dir / "Copy"), R"({"files":1,"bytes":2000})");
  EXPECT_EQ(tree_of(dir / "Copy"), (std::map<std::string, std::string>{
                                       {"Genshin Impact", "/"},
                                       {"Honkai Star Rail", "/"},
                                       {std::string(DATA_FILE_NAME), std::string(2000, 'j')},
                                   }));
}

TEST_F(Copy, DestinationInsideOrAroundTheSourceIsRefusedBeforeAnythingIsMade) {
  fs::create_directory(src / "Sub");
  fs::create_directory_symlink(src / "Sub", dir / "link-into-source");
  fs::create_directory_symlink(src, dir / "link-to-source");
  const fs::path cases[] = {
      src,
      dir / "Plans/",
      src / "Sub",
      src / "Sub/new",
      src / "new",
      dir.path(),
      dir / "link-to-source",
      dir / "link-into-source",
      dir / "link-into-source/new",
      dir / "Plans/Sub/../new",
  };
  const auto before = tree_of(dir.path());
  for (const auto& dst : cases) EXPECT_EQ(copy_to(dst), kInside) << dst;
  test::write_file(src / "file-inside", "x");
  EXPECT_EQ(copy_to(src / "file-inside"), kInside) << "containment comes before the folder test";
  fs::remove(src / "file-inside");
  EXPECT_EQ(tree_of(dir.path()), before);
}

TEST_F(Copy, DestinationBesideWithAnExtendedNameIsAccepted) {
  EXPECT_EQ(copy_to(dir / "Plans2"), R"({"files":4,"bytes":2060})");
  EXPECT_EQ(copy_to(dir / "Plans 2/"), R"({"files":4,"bytes":2060})");
}

TEST_F(Copy, DestinationWithOnlyIgnorableNamesKeepsThem) {
  const fs::path dst = dir / "Target";
  fs::create_directories(dst / ".hidden");
  test::write_file(dst / "desktop.ini", "ini");
  EXPECT_EQ(copy_to(dst), R"({"files":4,"bytes":2060})");
  EXPECT_EQ(test::names_in(dst), (std::vector<std::string>{".hidden", "Genshin Impact", "Honkai Star Rail",
                                                           "desktop.ini", std::string(DATA_FILE_NAME)}));
  EXPECT_EQ(test::read_file(dst / "desktop.ini"), "ini");
}

TEST_F(Copy, DestinationRefusals) {
  fs::create_directories(dir / "NotEmpty/empty-folder");
  test::write_file(dir / "a-file", "x");
  const std::string missing_parent = (dir / "no/such").string();
  struct Case {
    std::string dst;
    std::string expected;
  };
  const Case cases[] = {
      {(dir / "NotEmpty").string(), "DEST_NOT_EMPTY: the destination folder is not empty; choose an empty folder"},
      {(dir / "a-file").string(), "INVALID_PATH: destination is not a folder"},
      {"", "INVALID_PATH: destination has no parent"},
      {(dir / "missing/..").string(), "INVALID_PATH: destination has no name"},
      {missing_parent, "NOT_FOUND: resolve destination: No such file or directory (os error 2)"},
  };
  const auto before = tree_of(dir.path());
  for (const auto& c : cases) {
    auto got = copy_workspace(src.string(), c.dst);
    ASSERT_FALSE(got) << c.dst;
    EXPECT_EQ(text_of(got.error()), c.expected) << c.dst;
  }
  EXPECT_EQ(tree_of(dir.path()), before);
}

TEST_F(Copy, SourceRefusals) {
  const std::string missing = (dir / "gone").string();
  EXPECT_EQ(text_of(copy_workspace(missing, (dir / "Copy").string()).error()),
            "UNAVAILABLE: workspace folder is not available: " + missing);
  EXPECT_EQ(text_of(copy_workspace("", (dir / "Copy").string()).error()),
            "UNAVAILABLE: workspace folder is not available: ");
  EXPECT_FALSE(fs::exists(dir / "Copy"));
}

TEST_F(Copy, SourceWithoutDataFileLeavesTheEmptyDestination) {
  fs::remove(src / DATA_FILE_NAME);
  fs::create_directory_symlink(src, dir / "via-link");
  EXPECT_EQ(text_of(copy_workspace((dir / "via-link").string(), (dir / "Copy").string()).error()),
            "NOT_FOUND: read " + (src / DATA_FILE_NAME).string() + ": No such file or directory (os error 2)");
  EXPECT_TRUE(fs::is_empty(dir / "Copy"));
}

TEST_F(Copy, FailurePartWayLeavesWhatWasMadeAndTheSourceUntouched) {
  fs::create_symlink(src / "nowhere.png", src / "Honkai Star Rail/broken.png");
  const auto before = tree_of(src);
  EXPECT_EQ(copy_to(dir / "Copy"), "NOT_FOUND: read " + (src / "Honkai Star Rail/broken.png").string() +
                                       ": No such file or directory (os error 2)");
  EXPECT_EQ(tree_of(src), before);
  auto made = tree_of(dir / "Copy");
  EXPECT_EQ(made.at(std::string(DATA_FILE_NAME)), std::string(2000, 'j'));
  EXPECT_EQ(made.at("Genshin Impact/chars/b.png"), std::string(20, 'b'));
  EXPECT_EQ(made.at("Honkai Star Rail"), "/");
  EXPECT_FALSE(made.contains("Honkai Star Rail/broken.png"));
}

// A FIFO or a link to a device in a game folder fails the copy as an unreadable file does, at once.
TEST_F(Copy, SpecialFilesFailLikeUnreadableFiles) {
  const fs::path entry = src / "Honkai Star Rail/odd";
  const std::pair<const char*, std::function<void()>> cases[] = {
      {"fifo", [&] { ASSERT_EQ(::mkfifo(entry.c_str(), 0600), 0); }},
      {"link to /dev/zero", [&] { fs::create_symlink("/dev/zero", entry); }},
  };
  int n = 0;
  for (const auto& [what, make] : cases) {
    fs::remove(entry);
    make();
    const fs::path dst = dir / ("Copy" + std::to_string(++n));
    EXPECT_EQ(copy_to(dst), "IO: read " + entry.string() + ": not a regular file") << what;
    EXPECT_EQ(tree_of(dst).at("Genshin Impact/a.png"), std::string(10, 'a')) << what;
    EXPECT_FALSE(fs::exists(dst / "Honkai Star Rail/odd")) << what;
  }
}

TEST_F(Copy, SystemFailuresCarryTheirContext) {
  fs::permissions(dir.path(), fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
  fs::create_directory(dir / "open");
  fs::permissions(dir / "open", fs::perms::all);
  fs::create_directory(dir / "closed");
  fs::permissions(dir / "closed", fs::perms::owner_all);
  const std::string denied = ": Permission denied (os error 13)";
  const fs::path secret = src / "Honkai Star Rail/secret.png";
  const fs::path hidden = src / "Honkai Star Rail/hidden";
  struct Case {
    const char* what;
    fs::path dst;
    std::function<void()> arrange;
    std::string expected;
  };
  const Case cases[] = {
      {"destination cannot be listed", dir / "closed", [] {}, "PERMISSION: list destination" + denied},
      {"destination cannot be made", dir / "copy-here", [] {}, "PERMISSION: create destination" + denied},
      {"a source file cannot be read", dir / "open/1",
       [&] {
         test::write_file(secret, "s");
         fs::permissions(secret, fs::perms::owner_read);
       },
       "PERMISSION: read " + secret.string() + denied},
      {"a source folder cannot be listed", dir / "open/2",
       [&] {
         fs::remove(secret);
         fs::create_directory(hidden);
         fs::permissions(hidden, fs::perms::owner_all);
       },
       "PERMISSION: list folder" + denied},
  };
  for (const auto& c : cases) {
    c.arrange();
    EXPECT_EQ(test::as_nobody([&] {
                auto got = copy_workspace(src.string(), c.dst.string());
                return got ? to_json(*got).dump() : text_of(got.error());
              }),
              c.expected)
        << c.what;
  }
  // What was made before the failure stays.
  EXPECT_EQ(test::read_file(dir / "open/2/Genshin Impact/chars/b.png"), std::string(20, 'b'));
  EXPECT_TRUE(fs::is_directory(dir / "open/2/Honkai Star Rail/hidden"));
}

TEST_F(Copy, FolderLinksAreFollowedButCyclesAreNot) {
  fs::create_directory(dir / "shared");
  test::write_file(dir / "shared/s.png", "s");
  fs::create_directory_symlink(dir / "shared", src / "Genshin Impact/shared-link");
  fs::create_directory_symlink(src / "Genshin Impact", src / "Genshin Impact/chars/up");
  fs::create_directory_symlink(src / "Genshin Impact/chars", src / "Genshin Impact/chars/self");
  fs::create_directory_symlink(src, src / "Honkai Star Rail/workspace");
  fs::create_directory(dir / "Copy");
  fs::create_directory_symlink(dir / "Copy", src / "Honkai Star Rail/destination");
  EXPECT_EQ(copy_to(dir / "Copy"), R"({"files":5,"bytes":2061})");
  auto made = tree_of(dir / "Copy");
  EXPECT_EQ(made.at("Genshin Impact/shared-link"), "/");
  EXPECT_EQ(made.at("Genshin Impact/shared-link/s.png"), "s");
  for (const char* cycle : {"Genshin Impact/chars/up", "Genshin Impact/chars/self", "Honkai Star Rail/workspace",
                            "Honkai Star Rail/destination"}) {
    EXPECT_FALSE(made.contains(cycle)) << cycle;
  }
  EXPECT_EQ(made.size(), 9u);
}

TEST(CopyTreeVerified, StopsAtALinkBackToAFolderAbove) {
  test::TempDir dir;
  fs::create_directories(dir / "a/b");
  test::write_file(dir / "a/b/f", "f");
  fs::create_directory_symlink(dir / "a", dir / "a/b/up");
  CopyResult counters;
  ASSERT_TRUE(copy_tree_verified(dir / "a", dir / "out", counters));
  EXPECT_EQ(counters, (CopyResult{1, 1}));
  EXPECT_EQ(tree_of(dir / "out"), (std::map<std::string, std::string>{{"b", "/"}, {"b/f", "f"}}));
}

TEST(CopyFileVerified, NeverOverwritesAndCountsOnlyVerifiedFiles) {
  test::TempDir dir;
  test::write_file(dir / "a", "abc");
  test::write_file(dir / "b", "old");
  CopyResult counters;
  auto got = copy_file_verified(dir / "a", dir / "b", counters);
  ASSERT_FALSE(got);
  EXPECT_EQ(text_of(got.error()), "EXISTS: " + (dir / "b").string() + " already exists");
  EXPECT_EQ(test::read_file(dir / "b"), "old");
  EXPECT_EQ(counters, CopyResult{});
  ASSERT_TRUE(copy_file_verified(dir / "a", dir / "c", counters));
  EXPECT_EQ(counters, (CopyResult{1, 3}));
}

}  // namespace
}  // namespace vp::fsops
