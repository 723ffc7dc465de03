// Reads and writes of single workspace files.
#include "vp/fsops/workspace_files.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "settings_source.hpp"
#include "vp/fsops/errors.hpp"
#include "vp/fsops/recovery.hpp"
#include "vp/fsops/text.hpp"

namespace vp::fsops {
namespace {

using fsops::coded_text;

// Each test gets its own settings source and workspace folder. root_ and data_ are initialised
// from ws_, so ws_ must stay declared before them in the class.
class WorkspaceFiles : public ::testing::Test {
 protected:
  test::TestSettings settings_;
  test::TempDir ws_;
  std::string root_ = ws_.str();
  std::string data_ = (ws_ / "velloran-planner.json").string();

  // This is where a guarded replace keeps the old version: a recovery file named by the hex hash
  // of the workspace root string.
  std::filesystem::path previous_copy() const {
    return settings_.app_data / "recovery" / ("previous-" + fnv1a64_hex(root_) + ".json");
  }
  // Every save goes to the same data file name, so only the content, mode and expected hash change
  // between calls.
  CodedResult<FileStamp> save(std::string_view content, os::Overwrite mode, std::optional<std::string_view> hash) {
    return write_text_guarded(settings_.source, root_, "velloran-planner.json", content, mode, hash);
  }
};

// A byte-order mark and CRLF are kept exactly. The stamp equals one made from the path and the
// same bytes, and the JSON form puts "content" first.
TEST_F(WorkspaceFiles, ReadTextKeepsBytesAndStampsThem) {
  const std::string text = "\xEF\xBB\xBF{\r\n}";
  test::write_file(data_, text);
  auto got = read_text(root_, "velloran-planner.json");
  ASSERT_TRUE(got);
  EXPECT_EQ(got->content, text);
  EXPECT_EQ(got->stamp, make_file_stamp(data_, bytes_of(text)));
  EXPECT_EQ(nlohmann::ordered_json(*got).begin().key(), "content");
}

// read_text checks that the root folder exists before anything else, so a missing or empty root
// gives UNAVAILABLE even when the path is unsafe. read_bytes does not check the folder: it reports
// the path error, or NOT_FOUND from the read itself. It also accepts bytes that are not UTF-8.
TEST_F(WorkspaceFiles, ReadFailures) {
  test::write_file(ws_ / "latin1.json", "caf\xE9");
  std::filesystem::create_directory(ws_ / "folder");
  ASSERT_EQ(::mkfifo((ws_ / "pipe").c_str(), 0600), 0);
  const std::string missing_root = (ws_ / "missing").string();
  struct Case {
    std::string root, rel, read_text_error, read_bytes_error;
  };
  const Case cases[] = {
      {root_, "latin1.json", "IO: latin1.json is not UTF-8 text", ""},
      {root_, "gone.json", "NOT_FOUND: read gone.json: No such file or directory (os error 2)",
       "NOT_FOUND: read gone.json: No such file or directory (os error 2)"},
      {missing_root, "../x", "UNAVAILABLE: workspace folder is not available: " + missing_root,
       "INVALID_PATH: unsafe relative path: ../x"},
      {missing_root, "a.png", "UNAVAILABLE: workspace folder is not available: " + missing_root,
       "NOT_FOUND: read a.png: No such file or directory (os error 2)"},
      {"", "a", "UNAVAILABLE: workspace folder is not available: ", "INVALID_PATH: empty workspace path"},
      {root_, "folder", "IO: read folder: Is a directory (os error 21)",
       "IO: read folder: Is a directory (os error 21)"},
      {root_, "pipe", "IO: read pipe: not a regular file", "IO: read pipe: not a regular file"},
      {root_, std::string("a\0b", 3),
       "IO: read a" + std::string(1, '\0') + "b: file name contained an unexpected NUL byte",
       "IO: read a" + std::string(1, '\0') + "b: file name contained an unexpected NUL byte"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(coded_text(read_text(c.root, c.rel).error()), c.read_text_error) << c.rel;
    auto bytes = read_bytes(c.root, c.rel);
    // An empty expected error means read_bytes must succeed.
    if (c.read_bytes_error.empty()) {
      EXPECT_TRUE(bytes) << c.rel;
    } else {
      EXPECT_EQ(coded_text(bytes.error()), c.read_bytes_error) << c.rel;
    }
  }
}

// file_stamp gives an empty optional for a missing file, whether or not the root exists. Folders
// and FIFOs are errors, and a root that is only whitespace is refused as empty.
TEST_F(WorkspaceFiles, FileStampWithoutRootCheck) {
  test::write_file(data_, "abc");
  auto stamp = file_stamp(root_, "velloran-planner.json");
  ASSERT_TRUE(stamp && stamp->has_value());
  EXPECT_EQ((*stamp)->hash, "e71fa2190541574b");
  for (const std::string& missing_root : {root_, (ws_ / "missing").string()}) {
    auto none = file_stamp(missing_root, "gone.json");
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->has_value());
  }
  std::filesystem::create_directory(ws_ / "folder");
  EXPECT_EQ(coded_text(file_stamp(root_, "folder").error()), "IO: read file: Is a directory (os error 21)");
  ASSERT_EQ(::mkfifo((ws_ / "pipe").c_str(), 0600), 0);
  EXPECT_EQ(coded_text(file_stamp(root_, "pipe").error()), "IO: read file: not a regular file");
  EXPECT_EQ(coded_text(file_stamp(" ", "a").error()), "INVALID_PATH: empty workspace path");
}

TEST_F(WorkspaceFiles, GuardedWriteModes) {
  const std::optional<std::string_view> no_hash;
  // Create: the file must not exist, whatever the hash says.
  auto created = save("one", os::Overwrite::forbidden, "whatever");
  ASSERT_TRUE(created);
  EXPECT_EQ(*created, make_file_stamp(data_, bytes_of("one")));
  // The EXISTS message names the full target path, not the relative one.
  EXPECT_EQ(coded_text(save("two", os::Overwrite::forbidden, fnv1a64_hex(std::string_view("one"))).error()),
            "EXISTS: " + data_ + " already exists");

  // A wrong or upper-case hash is a conflict and changes nothing.
  std::string upper = fnv1a64_hex(std::string_view("one"));
  for (auto& c : upper) c = static_cast<char>(std::toupper(c));
  // The hash comparison is case-sensitive, so the upper-case form of the right hash is also a
  // conflict.
  for (const std::string& hash : {upper, std::string("0000000000000000")}) {
    EXPECT_EQ(coded_text(save("two", os::Overwrite::allowed, hash).error()),
              "CONFLICT: the data file was changed outside Velloran Planner");
  }
  EXPECT_EQ(test::read_file(data_), "one");
  // A refused save makes no previous-version copy.
  EXPECT_FALSE(std::filesystem::exists(previous_copy()));
  // The temporary file written beside the hash test is gone again.
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(data_).parent_path())) {
    EXPECT_FALSE(entry.path().filename().string().ends_with(".vptmp")) << entry.path();
  }

  // The matching hash replaces and keeps the old version.
  auto replaced = save("two", os::Overwrite::allowed, fnv1a64_hex(std::string_view("one")));
  ASSERT_TRUE(replaced);
  // The returned stamp describes the new content: its hash and its size of 3 bytes.
  EXPECT_EQ(replaced->hash, fnv1a64_hex(std::string_view("two")));
  EXPECT_EQ(replaced->size, 3u);
  EXPECT_EQ(test::read_file(data_), "two");
  EXPECT_EQ(test::read_file(previous_copy()), "one");

  // Without a hash: replaced unguarded, no new copy.
  ASSERT_TRUE(save("three", os::Overwrite::allowed, no_hash));
  EXPECT_EQ(test::read_file(previous_copy()), "one");
  // Unguarded replacing leaves only the data file, with no temporary leftovers.
  EXPECT_EQ(test::names_in(ws_.path()), std::vector<std::string>{"velloran-planner.json"});
}

// With a hash, replacing a missing file fails at the guard's read with NOT_FOUND and creates
// nothing. Without a hash, allowed mode creates the file, and the settings folder is never touched
// because there is no old version to keep.
TEST_F(WorkspaceFiles, ReplaceOfAMissingFile) {
  EXPECT_EQ(coded_text(save("x", os::Overwrite::allowed, "cbf29ce484222325").error()),
            "NOT_FOUND: read current data file: No such file or directory (os error 2)");
  EXPECT_FALSE(std::filesystem::exists(data_));
  ASSERT_TRUE(save("x", os::Overwrite::allowed, std::nullopt));
  EXPECT_EQ(test::read_file(data_), "x");
  EXPECT_FALSE(std::filesystem::exists(settings_.app_data));
}

// A change made outside between two saves is found by its hash, also when it keeps the size of the
// file that this process last saved.
TEST_F(WorkspaceFiles, ChangeBetweenSavesIsAConflict) {
  auto first = save("one", os::Overwrite::forbidden, std::nullopt);
  ASSERT_TRUE(first);
  test::write_file(data_, "two");
  EXPECT_EQ(coded_text(save("three", os::Overwrite::allowed, first->hash).error()),
            "CONFLICT: the data file was changed outside Velloran Planner");
  EXPECT_EQ(test::read_file(data_), "two");
  auto after_outside = save("four", os::Overwrite::allowed, fnv1a64_hex(std::string_view("two")));
  ASSERT_TRUE(after_outside);
  EXPECT_EQ(test::read_file(previous_copy()), "two");
  // Back to the bytes of an earlier save: the hash is still that of what the file holds.
  test::write_file(data_, "one");
  EXPECT_EQ(coded_text(save("five", os::Overwrite::allowed, after_outside->hash).error()),
            "CONFLICT: the data file was changed outside Velloran Planner");
  // The guard compares against the hash of what the file holds now, so after "one" is written
  // back, the first save's hash matches again.
  EXPECT_TRUE(save("five", os::Overwrite::allowed, first->hash));
}

// A data file that is a FIFO is refused at the guard's read, without waiting for a writer, and stays.
TEST_F(WorkspaceFiles, GuardedReplaceOfAFifo) {
  ASSERT_EQ(::mkfifo(data_.c_str(), 0600), 0);
  EXPECT_EQ(coded_text(save("x", os::Overwrite::allowed, "cbf29ce484222325").error()),
            "IO: read current data file: not a regular file");
  // The FIFO is still in place, and no temporary file or previous copy was made.
  EXPECT_EQ(std::filesystem::status(data_).type(), std::filesystem::file_type::fifo);
  EXPECT_EQ(test::names_in(ws_.path()), std::vector<std::string>{"velloran-planner.json"});
  EXPECT_FALSE(std::filesystem::exists(previous_copy()));
}

// When the data folder cannot be located, no previous copy can be kept, but the guarded save still
// writes the file.
TEST_F(WorkspaceFiles, GuardedSaveGoesOnWithoutARecoveryFolder) {
  test::write_file(data_, "one");
  RememberedFolder remembered;
  auto saved = write_text_guarded(test::unknown_settings(remembered), root_, "velloran-planner.json", "two",
                                  os::Overwrite::allowed, fnv1a64_hex(std::string_view("one")));
  ASSERT_TRUE(saved);
  EXPECT_EQ(test::read_file(data_), "two");
}

// The checks run in order: first the root, then the path's safety, then the parent folder of the
// target. A missing subfolder is reported as UNAVAILABLE and is not created.
TEST_F(WorkspaceFiles, GuardedWriteRefusals) {
  const std::string missing = (ws_ / "missing").string();
  EXPECT_EQ(
      coded_text(
          write_text_guarded(settings_.source, missing, "a/../b", "x", os::Overwrite::forbidden, std::nullopt).error()),
      "UNAVAILABLE: workspace folder is not available: " + missing);
  EXPECT_EQ(
      coded_text(
          write_text_guarded(settings_.source, root_, "a/../b", "x", os::Overwrite::forbidden, std::nullopt).error()),
      "INVALID_PATH: unsafe relative path: a/../b");
  EXPECT_EQ(
      coded_text(write_text_guarded(settings_.source, root_, "sub/x.json", "x", os::Overwrite::forbidden, std::nullopt)
                     .error()),
      "UNAVAILABLE: folder is not available: " + root_ + "/sub");
  EXPECT_TRUE(test::names_in(ws_.path()).empty());
}

// In forbidden mode an existing file is refused. A NUL in the name surfaces only when the
// temporary file is created, and a space in a name is accepted.
TEST_F(WorkspaceFiles, WriteBytesModesAndRefusals) {
  const os::Bytes png{0x89, 'P', 'N', 'G'};
  const std::string image = (ws_ / "img.png").string();
  test::write_file(image, "old");
  struct Case {
    std::string root, rel;
    os::Overwrite overwrite;
    std::string error;  // "" for success
  };
  const Case cases[] = {
      {root_, "img.png", os::Overwrite::forbidden, "EXISTS: " + image + " already exists"},
      {root_, "../escape.png", os::Overwrite::forbidden, "INVALID_PATH: unsafe relative path: ../escape.png"},
      {root_ + "/missing", "a.png", os::Overwrite::allowed,
       "UNAVAILABLE: workspace folder is not available: " + root_ + "/missing"},
      {root_, std::string("a\0b.png", 6), os::Overwrite::forbidden,
       "IO: create temporary file: file name contained an unexpected NUL byte"},
      {root_, "new one.png", os::Overwrite::forbidden, ""},
  };
  for (const auto& c : cases) {
    auto got = write_bytes(c.root, c.rel, c.overwrite, std::span<const std::uint8_t>(png));
    if (c.error.empty()) {
      EXPECT_TRUE(got) << coded_text(got.error());
    } else {
      ASSERT_FALSE(got) << c.error;
      EXPECT_EQ(coded_text(got.error()), c.error);
    }
  }
  // The refused writes left the old image unchanged and left no temporary files.
  EXPECT_EQ(test::read_file(image), "old");
  EXPECT_EQ(test::read_file(ws_ / "new one.png"), "\x89PNG");
  EXPECT_EQ(test::names_in(ws_.path()), (std::vector<std::string>{"img.png", "new one.png"}));

  // Allowed mode replaces the existing image, and reading it back gives the same bytes.
  ASSERT_TRUE(write_bytes(root_, "img.png", os::Overwrite::allowed, std::span<const std::uint8_t>(png)));
  auto back = read_bytes(root_, "img.png");
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, png);
}

}  // namespace
}  // namespace vp::fsops
