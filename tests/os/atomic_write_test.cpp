// The careful whole-file write: the steps it names when it fails, permission bits, and what a dropped or
// failed write leaves behind. The file service's tests (tests/fsops) cover it through its coded errors.
#include "vp/os/atomic_write.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "support/temp_dir.hpp"
#include "vp/os/path_parts.hpp"

namespace vp::os {
namespace {

// Views the text's characters as bytes without copying them, so the span is valid only while the
// text it views lives.
std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(TemporaryName, DotNamePidTimeSuffix) {
  // The time is counted in the clock's 100 ns steps: written in nanoseconds, it ends in "00".
  const std::pair<std::uint64_t, const char*> cases[] = {
      {1700000000123456789ull, ".velloran-planner.json.4242-1700000000123456700.vptmp"},
      {1700000000123456700ull, ".velloran-planner.json.4242-1700000000123456700.vptmp"},
      {99, ".velloran-planner.json.4242-0.vptmp"},
      {0, ".velloran-planner.json.4242-0.vptmp"},
  };
  // Each time is cut down to a whole 100 ns step: 1700000000123456789 becomes 1700000000123456700,
  // and 99 is below one step, so it gives 0.
  for (const auto& [time_ns, name] : cases) {
    EXPECT_EQ(temporary_name("velloran-planner.json", 4242, time_ns), name) << time_ns;
  }
}

TEST(SplitPath, ParentAndLastPartFromTheTextAlone) {
  struct Case {
    const char* path;
    const char* parent;
    const char* name;
  };
  // split_path reads the text alone: repeated and trailing slashes fold away, "//x" has the root
  // as parent, and "a/.." keeps ".." unresolved, so its name is empty.
  const Case cases[] = {
      {"/a/b/c.json", "/a/b", "c.json"},
      {"/a//b//", "/a", "b"},
      {"/top", "/", "top"},
      {"bare", "", "bare"},
      {"a/..", "a", ""},
      {"a/.", "a", ""},
      {"//x", "/", "x"},
  };
  for (const auto& c : cases) {
    auto parts = split_path(c.path);
    ASSERT_TRUE(parts) << c.path;
    EXPECT_EQ(parts->parent.native(), c.parent) << c.path;
    EXPECT_EQ(parts->name, c.name) << c.path;
  }
  for (const char* none : {"", "/", "///"}) EXPECT_FALSE(split_path(none)) << none;
}

class CarefulWrite : public ::testing::Test {
 protected:
  test::TempDir dir_;
  // Must stay declared after dir_, because members are built in declaration order and target_ is
  // made from dir_.
  Path target_ = dir_ / "program";
};

TEST_F(CarefulWrite, GivesTheNewFileItsPermissionBits) {
  test::write_file(target_, "old");
  ASSERT_TRUE(write_file(target_, bytes_of("new"), {.overwrite = Overwrite::allowed, .mode = 0750}));
  EXPECT_EQ(test::read_file(target_), "new");
  struct stat st {};
  ASSERT_EQ(::stat(target_.c_str(), &st), 0);
  // The mask 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type
  // bits of st_mode.
  EXPECT_EQ(st.st_mode & 07777, 0750u);
  EXPECT_EQ(test::names_in(dir_.path()), std::vector<std::string>{"program"});
}

TEST_F(CarefulWrite, FailuresNameTheirStepAndLeaveNoTemporaryFile) {
  std::filesystem::create_directory(target_);
  // Writing onto a folder only fails when the filled temporary file is renamed over it, and the
  // error carries EISDIR.
  auto onto_folder = write_file(target_, bytes_of("x"), {});
  ASSERT_FALSE(onto_folder);
  EXPECT_EQ(onto_folder.error().step, WriteStep::rename);
  EXPECT_EQ(onto_folder.error().error.code, EISDIR);

  test::write_file(dir_ / "taken", "old");
  // With overwrite forbidden, an existing target is refused at the rename step and its old content
  // stays.
  auto taken = write_file(dir_ / "taken", bytes_of("x"), {.overwrite = Overwrite::forbidden, .mode = std::nullopt});
  ASSERT_FALSE(taken);
  EXPECT_EQ(taken.error().step, WriteStep::rename);
  EXPECT_EQ(taken.error().error.kind, ErrorKind::already_exists);
  EXPECT_EQ(test::read_file(dir_ / "taken"), "old");

  // A missing parent folder fails at the create step, before any bytes are written.
  auto nowhere = write_file(dir_ / "missing/f", bytes_of("x"), {});
  ASSERT_FALSE(nowhere);
  EXPECT_EQ(nowhere.error().step, WriteStep::create);
  EXPECT_EQ(nowhere.error().error.kind, ErrorKind::not_found);

  // The source fails on its first call, so the write stops at the source step and passes the
  // source's own text on unchanged.
  const ByteSource failing = [](std::span<std::uint8_t>) -> Result<std::size_t> {
    return std::unexpected(error_fixed("the source gave up"));
  };
  auto source = write_file(dir_ / "f", failing, {});
  ASSERT_FALSE(source);
  EXPECT_EQ(source.error().step, WriteStep::source);
  EXPECT_EQ(source.error().error.text, "the source gave up");

  // After all four failures the folder holds only the folder and the file made by the test, and no
  // temporary file.
  EXPECT_EQ(test::names_in(dir_.path()), (std::vector<std::string>{"program", "taken"}));
}

// An unflushed write takes the target's place by swapping names with the old file, which then goes; with
// nothing there yet it is a plain rename. Either way only the new file is left.
TEST_F(CarefulWrite, AnUnflushedWriteReplacesOrCreatesTheTargetAlone) {
  const WriteOptions unflushed{.overwrite = Overwrite::allowed, .mode = std::nullopt, .flush = false};
  ASSERT_TRUE(write_file(target_, bytes_of("first"), unflushed));
  EXPECT_EQ(test::read_file(target_), "first");
  // The second write finds "first" in place, so it replaces a file instead of creating one.
  ASSERT_TRUE(write_file(target_, bytes_of("second"), unflushed));
  EXPECT_EQ(test::read_file(target_), "second");
  EXPECT_EQ(test::names_in(dir_.path()), std::vector<std::string>{"program"});
}

TEST_F(CarefulWrite, APreparedWriteIsCommittedOnceOrRemovedWhenDropped) {
  {
    // The block ends `dropped` at its closing brace: inside it the flushed temporary file is the
    // folder's one entry, and after it no entry is left.
    auto dropped = prepare_write(target_, bytes_of("never"), {});
    ASSERT_TRUE(dropped);
    EXPECT_EQ(test::names_in(dir_.path()).size(), 1u) << "the flushed temporary file";
  }
  EXPECT_TRUE(test::names_in(dir_.path()).empty());

  auto prepared = prepare_write(target_, bytes_of("once"), {});
  ASSERT_TRUE(prepared);
  EXPECT_EQ(prepared->size(), 4u);
  ASSERT_TRUE(prepared->commit(FolderSync::by_caller));
  // A second commit, with default arguments, is refused and leaves the first result as it is.
  auto again = prepared->commit();
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().error.text, "write already finished");
  EXPECT_EQ(test::read_file(target_), "once");
  EXPECT_EQ(test::names_in(dir_.path()), std::vector<std::string>{"program"});
}

}  // namespace
}  // namespace vp::os
