// The verified workspace copy.
#include "vp/fsops/copy.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "support/temp_dir.hpp"
#include "support/unprivileged.hpp"
#include "vp/fsops/errors.hpp"
#include "vp/fsops/inspect.hpp"

namespace vp::fsops {
namespace {

using fsops::coded_text;

namespace fs = std::filesystem;

// Expected text for every destination that equals, lies inside or encloses the source. The
// containment test compares each refusal to it exactly, so a change in its wording must be made
// here too.
const std::string kInside = "INVALID_PATH: the destination cannot be inside the current workspace (or contain it)";

// Every entry below a folder with its content ("/" for folders), sorted; links are not followed.
std::map<std::string, std::string> tree_of(const fs::path& root) {
  // A std::map keeps the keys sorted, so two trees compare with plain equality. Keys are relative
  // paths such as "chars/b.png".
  std::map<std::string, std::string> out;
  // The default recursive_directory_iterator does not descend through links to folders, so a
  // linked folder appears once and its contents are not listed.
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const auto rel = fs::relative(it->path(), root).string();
    // is_symlink is tested first because is_directory follows the link: a link to a folder would
    // otherwise read as "/".
    out[rel] = it->is_symlink() ? "->" : it->is_directory() ? "/" : test::read_file(it->path());
  }
  return out;
}

// Builds a source workspace with the data file (2000 bytes) and three images (10, 20 and 30 bytes)
// in two game folders. A plain copy therefore counts 4 files and 2000+10+20+30 = 2060 bytes.
class Copy : public ::testing::Test {
 protected:
  test::TempDir dir_;
  // Relies on dir_ being declared above, since members are initialised in declaration order.
  fs::path src_ = dir_ / "Plans";

  void SetUp() override {
    fs::create_directories(src_ / "Genshin Impact/chars");
    fs::create_directories(src_ / "Honkai Star Rail");
    test::write_file(src_ / DATA_FILE_NAME, std::string(2000, 'j'));
    test::write_file(src_ / "Genshin Impact/a.png", std::string(10, 'a'));
    test::write_file(src_ / "Genshin Impact/chars/b.png", std::string(20, 'b'));
    test::write_file(src_ / "Honkai Star Rail/c.png", std::string(30, 'c'));
  }

  // Gives one comparable string per call: on success the counters as JSON with ordered keys
  // ("files" before "bytes"), on failure the "CODE: message" text.
  std::string copy_to(const fs::path& dst) {
    auto got = copy_workspace(src_.string(), dst.string());
    return got ? nlohmann::ordered_json(*got).dump() : coded_text(got.error());
  }
};

// Top-level extras are left out, but a hidden file, desktop.ini and an empty folder inside a game
// folder are copied. That gives 4+2 = 6 files and 2060+1+3 = 2064 bytes.
TEST_F(Copy, CopiesTheDataFileAndGameFoldersWithCounts) {
  test::write_file(src_ / "backup.zip", "not copied");
  test::write_file(src_ / ".hidden-top", "not copied");
  fs::create_directory(src_ / "Other");
  test::write_file(src_ / "Genshin Impact/.hidden", "h");
  test::write_file(src_ / "Genshin Impact/desktop.ini", "ini");
  fs::create_directory(src_ / "Genshin Impact/empty");
  // One snapshot serves both as the basis of the expected copy and as the check that the source is
  // unchanged.
  const auto before = tree_of(src_);

  EXPECT_EQ(copy_to(dir_ / "Copy"), R"({"files":6,"bytes":2064})");
  auto expected = before;
  // Only these three top-level names may be missing from the copy; every other entry must match
  // byte for byte.
  for (const char* left : {"backup.zip", ".hidden-top", "Other"}) expected.erase(left);
  EXPECT_EQ(tree_of(dir_ / "Copy"), expected);
  EXPECT_EQ(tree_of(src_), before);
}

// 2000 + 10 + 20 + 30 = 2060 bytes over 4 files.
TEST_F(Copy, CountsOfTheExample) { EXPECT_EQ(copy_to(dir_ / "Copy"), R"({"files":4,"bytes":2060})"); }

// With one game folder missing and the other replaced by a regular file, both still appear in the
// copy as empty folders. The regular file is not copied, so only the data file counts: 1 file,
// 2000 bytes.
TEST_F(Copy, MissingOrNonFolderGameFolderBecomesAnEmptyFolder) {
  fs::remove_all(src_ / "Honkai Star Rail");
  fs::remove_all(src_ / "Genshin Impact");
  test::write_file(src_ / "Genshin Impact", "a file");
  EXPECT_EQ(copy_to(dir_ / "Copy"), R"({"files":1,"bytes":2000})");
  EXPECT_EQ(tree_of(dir_ / "Copy"), (std::map<std::string, std::string>{
                                        {"Genshin Impact", "/"},
                                        {"Honkai Star Rail", "/"},
                                        {std::string(DATA_FILE_NAME), std::string(2000, 'j')},
                                    }));
}

// Covers a trailing slash, the parent that encloses the source, links to and into the source, and
// "Sub/.." which resolves back inside.
TEST_F(Copy, DestinationInsideOrAroundTheSourceIsRefusedBeforeAnythingIsMade) {
  fs::create_directory(src_ / "Sub");
  fs::create_directory_symlink(src_ / "Sub", dir_ / "link-into-source");
  fs::create_directory_symlink(src_, dir_ / "link-to-source");
  const fs::path cases[] = {
      src_,
      dir_ / "Plans/",
      src_ / "Sub",
      src_ / "Sub/new",
      src_ / "new",
      dir_.path(),
      dir_ / "link-to-source",
      dir_ / "link-into-source",
      dir_ / "link-into-source/new",
      dir_ / "Plans/Sub/../new",
  };
  // The snapshot covers the whole temporary folder, so any folder made before a refusal would fail
  // the final comparison.
  const auto before = tree_of(dir_.path());
  for (const auto& dst : cases) EXPECT_EQ(copy_to(dst), kInside) << dst;
  test::write_file(src_ / "file-inside", "x");
  // A regular file inside the source gets the containment refusal, not the not-a-folder refusal,
  // which shows the order of the two checks.
  EXPECT_EQ(copy_to(src_ / "file-inside"), kInside) << "containment comes before the folder test";
  fs::remove(src_ / "file-inside");
  EXPECT_EQ(tree_of(dir_.path()), before);
}

// Siblings whose names merely start with "Plans" are accepted, so containment must compare whole
// path components and not string prefixes.
TEST_F(Copy, DestinationBesideWithAnExtendedNameIsAccepted) {
  EXPECT_EQ(copy_to(dir_ / "Plans2"), R"({"files":4,"bytes":2060})");
  EXPECT_EQ(copy_to(dir_ / "Plans 2/"), R"({"files":4,"bytes":2060})");
}

// A destination holding only a hidden folder and desktop.ini counts as empty; the copy goes ahead
// and those entries survive unchanged.
TEST_F(Copy, DestinationWithOnlyIgnorableNamesKeepsThem) {
  const fs::path dst = dir_ / "Target";
  fs::create_directories(dst / ".hidden");
  test::write_file(dst / "desktop.ini", "ini");
  EXPECT_EQ(copy_to(dst), R"({"files":4,"bytes":2060})");
  EXPECT_EQ(test::names_in(dst), (std::vector<std::string>{".hidden", "Genshin Impact", "Honkai Star Rail",
                                                           "desktop.ini", std::string(DATA_FILE_NAME)}));
  EXPECT_EQ(test::read_file(dst / "desktop.ini"), "ini");
}

// A folder holding only an empty subfolder already counts as not empty. "" has no parent,
// "missing/.." has no final name, and a missing parent fails when the destination is resolved.
TEST_F(Copy, DestinationRefusals) {
  fs::create_directories(dir_ / "NotEmpty/empty-folder");
  test::write_file(dir_ / "a-file", "x");
  const std::string missing_parent = (dir_ / "no/such").string();
  struct Case {
    std::string dst;
    std::string expected;
  };
  const Case cases[] = {
      {(dir_ / "NotEmpty").string(), "DEST_NOT_EMPTY: the destination folder is not empty; choose an empty folder"},
      {(dir_ / "a-file").string(), "INVALID_PATH: destination is not a folder"},
      {"", "INVALID_PATH: destination has no parent"},
      {(dir_ / "missing/..").string(), "INVALID_PATH: destination has no name"},
      {missing_parent, "NOT_FOUND: resolve destination: No such file or directory (os error 2)"},
  };
  const auto before = tree_of(dir_.path());
  for (const auto& c : cases) {
    auto got = copy_workspace(src_.string(), c.dst);
    // ASSERT stops the loop before error() could be called on a success.
    ASSERT_FALSE(got) << c.dst;
    EXPECT_EQ(coded_text(got.error()), c.expected) << c.dst;
  }
  EXPECT_EQ(tree_of(dir_.path()), before);
}

// A missing or empty source path is reported with the path exactly as given (nothing after the
// colon for ""), and no destination is made.
TEST_F(Copy, SourceRefusals) {
  const std::string missing = (dir_ / "gone").string();
  EXPECT_EQ(coded_text(copy_workspace(missing, (dir_ / "Copy").string()).error()),
            "UNAVAILABLE: workspace folder is not available: " + missing);
  EXPECT_EQ(coded_text(copy_workspace("", (dir_ / "Copy").string()).error()),
            "UNAVAILABLE: workspace folder is not available: ");
  EXPECT_FALSE(fs::exists(dir_ / "Copy"));
}

// The error names the data file under src_, not under via-link, so the source is resolved through
// links before reading. The destination has already been created by then and is left empty.
TEST_F(Copy, SourceWithoutDataFileLeavesTheEmptyDestination) {
  fs::remove(src_ / DATA_FILE_NAME);
  fs::create_directory_symlink(src_, dir_ / "via-link");
  EXPECT_EQ(coded_text(copy_workspace((dir_ / "via-link").string(), (dir_ / "Copy").string()).error()),
            "NOT_FOUND: read " + (src_ / DATA_FILE_NAME).string() + ": No such file or directory (os error 2)");
  EXPECT_TRUE(fs::is_empty(dir_ / "Copy"));
}

// Reading the broken link fails part way. Everything copied earlier stays, and the second game
// folder exists without the link.
TEST_F(Copy, FailurePartWayLeavesWhatWasMadeAndTheSourceUntouched) {
  fs::create_symlink(src_ / "nowhere.png", src_ / "Honkai Star Rail/broken.png");
  const auto before = tree_of(src_);
  EXPECT_EQ(copy_to(dir_ / "Copy"), "NOT_FOUND: read " + (src_ / "Honkai Star Rail/broken.png").string() +
                                        ": No such file or directory (os error 2)");
  EXPECT_EQ(tree_of(src_), before);
  auto made = tree_of(dir_ / "Copy");
  EXPECT_EQ(made.at(std::string(DATA_FILE_NAME)), std::string(2000, 'j'));
  EXPECT_EQ(made.at("Genshin Impact/chars/b.png"), std::string(20, 'b'));
  EXPECT_EQ(made.at("Honkai Star Rail"), "/");
  EXPECT_FALSE(made.contains("Honkai Star Rail/broken.png"));
}

// A FIFO or a link to a device in a game folder fails the copy as an unreadable file does, at once.
TEST_F(Copy, SpecialFilesFailLikeUnreadableFiles) {
  const fs::path entry = src_ / "Honkai Star Rail/odd";
  // Each lambda captures entry by reference; an ASSERT inside one returns only from that lambda.
  const std::pair<const char*, std::function<void()>> cases[] = {
      {"fifo", [&] { ASSERT_EQ(::mkfifo(entry.c_str(), 0600), 0); }},
      {"link to /dev/zero", [&] { fs::create_symlink("/dev/zero", entry); }},
  };
  int n = 0;
  for (const auto& [what, make] : cases) {
    // Clears the previous case's entry; fs::remove on a missing path returns false without
    // throwing.
    fs::remove(entry);
    make();
    // Copy1, Copy2, ...: each case needs a fresh destination, since a partly filled one would be
    // refused as not empty.
    const fs::path dst = dir_ / ("Copy" + std::to_string(++n));
    // The link to /dev/zero is followed to a character device, which never reaches end of file, so
    // the regular-file test is what stops the copy.
    EXPECT_EQ(copy_to(dst), "IO: read " + entry.string() + ": not a regular file") << what;
    // The first game folder was copied in full before the odd entry was met.
    EXPECT_EQ(tree_of(dst).at("Genshin Impact/a.png"), std::string(10, 'a')) << what;
    EXPECT_FALSE(fs::exists(dst / "Honkai Star Rail/odd")) << what;
  }
}

TEST_F(Copy, SystemFailuresCarryTheirContext) {
  // Lets the unprivileged child reach paths inside the temporary folder; perm_options::add keeps
  // the bits already set.
  fs::permissions(dir_.path(), fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
  fs::create_directory(dir_ / "open");
  // "open" allows everyone to create entries, "closed" only its owner. Creating "copy-here" fails
  // because the temporary folder gains no write bit for others.
  fs::permissions(dir_ / "open", fs::perms::all);
  fs::create_directory(dir_ / "closed");
  fs::permissions(dir_ / "closed", fs::perms::owner_all);
  const std::string denied = ": Permission denied (os error 13)";
  const fs::path secret = src_ / "Honkai Star Rail/secret.png";
  const fs::path hidden = src_ / "Honkai Star Rail/hidden";
  struct Case {
    const char* what;
    fs::path dst;
    std::function<void()> arrange;
    std::string expected;
  };
  // Cases run in order and build on each other: the fourth removes the file the third made
  // unreadable, then adds a folder closed to others.
  const Case cases[] = {
      {"destination cannot be listed", dir_ / "closed", [] {}, "PERMISSION: list destination" + denied},
      {"destination cannot be made", dir_ / "copy-here", [] {}, "PERMISSION: create destination" + denied},
      {"a source file cannot be read", dir_ / "open/1",
       [&] {
         test::write_file(secret, "s");
         fs::permissions(secret, fs::perms::owner_read);
       },
       "PERMISSION: read " + secret.string() + denied},
      {"a source folder cannot be listed", dir_ / "open/2",
       [&] {
         fs::remove(secret);
         fs::create_directory(hidden);
         fs::permissions(hidden, fs::perms::owner_all);
       },
       "PERMISSION: list folder" + denied},
  };
  // Each copy runs in a child as "nobody", serialising its result the same way copy_to does.
  for (const auto& c : cases) {
    c.arrange();
    EXPECT_EQ(test::as_nobody([&] {
                auto got = copy_workspace(src_.string(), c.dst.string());
                return got ? nlohmann::ordered_json(*got).dump() : coded_text(got.error());
              }),
              c.expected)
        << c.what;
  }
  // What was made before the failure stays.
  EXPECT_EQ(test::read_file(dir_ / "open/2/Genshin Impact/chars/b.png"), std::string(20, 'b'));
  // The unlistable source folder is still created in the destination before listing it fails.
  EXPECT_TRUE(fs::is_directory(dir_ / "open/2/Honkai Star Rail/hidden"));
}

// The link to "shared" is followed, adding s.png (1 byte): 5 files, 2061 bytes. Links to an
// ancestor, to the folder itself, to the source root and to the destination are skipped entirely,
// leaving 9 entries: the data file, two game folders, chars, shared-link and four files.
TEST_F(Copy, FolderLinksAreFollowedButCyclesAreNot) {
  fs::create_directory(dir_ / "shared");
  test::write_file(dir_ / "shared/s.png", "s");
  fs::create_directory_symlink(dir_ / "shared", src_ / "Genshin Impact/shared-link");
  fs::create_directory_symlink(src_ / "Genshin Impact", src_ / "Genshin Impact/chars/up");
  fs::create_directory_symlink(src_ / "Genshin Impact/chars", src_ / "Genshin Impact/chars/self");
  fs::create_directory_symlink(src_, src_ / "Honkai Star Rail/workspace");
  // Made in advance so the link to it can exist; an existing empty destination is accepted.
  fs::create_directory(dir_ / "Copy");
  fs::create_directory_symlink(dir_ / "Copy", src_ / "Honkai Star Rail/destination");
  EXPECT_EQ(copy_to(dir_ / "Copy"), R"({"files":5,"bytes":2061})");
  auto made = tree_of(dir_ / "Copy");
  EXPECT_EQ(made.at("Genshin Impact/shared-link"), "/");
  EXPECT_EQ(made.at("Genshin Impact/shared-link/s.png"), "s");
  for (const char* cycle : {"Genshin Impact/chars/up", "Genshin Impact/chars/self", "Honkai Star Rail/workspace",
                            "Honkai Star Rail/destination"}) {
    EXPECT_FALSE(made.contains(cycle)) << cycle;
  }
  EXPECT_EQ(made.size(), 9u);
}

// The link from a/b back up to a is skipped, so only b and its one-byte file are copied.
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

// An existing target is refused, keeping its contents and leaving the counters at zero. Only the
// successful copy adds 1 file and 3 bytes ("abc").
TEST(CopyFileVerified, NeverOverwritesAndCountsOnlyVerifiedFiles) {
  test::TempDir dir;
  test::write_file(dir / "a", "abc");
  test::write_file(dir / "b", "old");
  CopyResult counters;
  auto got = copy_file_verified(dir / "a", dir / "b", counters);
  ASSERT_FALSE(got);
  EXPECT_EQ(coded_text(got.error()), "EXISTS: " + (dir / "b").string() + " already exists");
  EXPECT_EQ(test::read_file(dir / "b"), "old");
  EXPECT_EQ(counters, CopyResult{});
  ASSERT_TRUE(copy_file_verified(dir / "a", dir / "c", counters));
  EXPECT_EQ(counters, (CopyResult{1, 3}));
}

}  // namespace
}  // namespace vp::fsops
