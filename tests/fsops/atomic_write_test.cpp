// The file service's atomic write (its checks and coded errors), file stamps and FNV-1a 64.
#include "vp/fsops/atomic_write.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <barrier>
#include <chrono>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "support/child_process.hpp"
#include "support/temp_dir.hpp"
#include "vp/fsops/errors.hpp"
#include "vp/fsops/stamp.hpp"
#include "vp/os/pending_writes.hpp"

namespace vp::fsops {
namespace {

using fsops::coded_text;

// A view over the text's own bytes without a copy, so the text must outlive the span.
std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Fixed digests for short inputs, then the two-input form checked against the single-input one in
// both argument orders.
TEST(Fnv1a64, KnownValues) {
  EXPECT_EQ(fnv1a64_hex(std::string_view()), "cbf29ce484222325");
  EXPECT_EQ(fnv1a64_hex(std::string_view("a")), "af63dc4c8601ec8c");
  EXPECT_EQ(fnv1a64_hex(std::string_view("abc")), "e71fa2190541574b");
  EXPECT_EQ(fnv1a64_hex(bytes_of("foobar")), "85944171f73967e8");
  const std::string longer(1000, 'z');
  for (std::string_view other : {"", "abc", "foobar"}) {
    // pair[0] belongs to the first argument and pair[1] to the second, whichever of them is
    // longer.
    const auto pair = fnv1a64_hex_pair(bytes_of(other), bytes_of(longer));
    EXPECT_EQ(pair[0], fnv1a64_hex(other));
    EXPECT_EQ(pair[1], fnv1a64_hex(longer));
    EXPECT_EQ(fnv1a64_hex_pair(bytes_of(longer), bytes_of(other))[1], fnv1a64_hex(other));
  }
}

// Each test gets its own temporary folder, and target() is data.json inside it.
class AtomicWrite : public ::testing::Test {
 protected:
  test::TempDir dir_;
  std::string target() const { return (dir_ / "data.json").string(); }
};

// Creates with overwrite forbidden, then replaces twice, the last time with empty content; the
// final listing shows that no temporary file was left behind.
TEST_F(AtomicWrite, CreatesAndReplacesLeavingNoTemporaryFile) {
  ASSERT_TRUE(write_file_atomic(target(), bytes_of("one"), os::Overwrite::forbidden));
  EXPECT_EQ(test::read_file(target()), "one");
  ASSERT_TRUE(write_file_atomic(target(), bytes_of("second"), os::Overwrite::allowed));
  EXPECT_EQ(test::read_file(target()), "second");
  ASSERT_TRUE(write_file_atomic(target(), bytes_of(""), os::Overwrite::allowed));
  EXPECT_EQ(test::read_file(target()), "");
  EXPECT_EQ(test::names_in(dir_.path()), std::vector<std::string>{"data.json"});
}

TEST_F(AtomicWrite, ContentFromASourceIsWrittenAsItComes) {
  // A source that hands out its bytes in uneven pieces, and one that fails part-way.
  const std::string content(3 * 1024 * 1024 + 17, 'q');
  // failing_after is the number of calls that succeed; every later call returns an error.
  auto pieces = [&content](std::size_t failing_after) {
    return os::ByteSource([&content, given = std::size_t{0}, calls = 0,
                           failing_after](std::span<std::uint8_t> into) mutable -> os::Result<std::size_t> {
      if (++calls > static_cast<int>(failing_after)) return std::unexpected(os::error_fixed("read request body: gone"));
      // At most 700000 bytes per call, so the content of 3 MiB plus 17 bytes needs several calls
      // whatever the buffer size.
      const std::size_t n = std::min({into.size(), content.size() - given, std::size_t{700000}});
      std::copy_n(content.data() + given, n, into.data());
      given += n;
      return n;
    });
  };
  ASSERT_TRUE(write_file_atomic(target(), pieces(1000), os::Overwrite::forbidden));
  EXPECT_EQ(test::read_file(target()), content);

  // Two calls give at most 1400000 bytes, short of the content, so the third call fails mid-write
  // and the write must report it.
  auto failed = write_file_atomic(target(), pieces(2), os::Overwrite::allowed);
  ASSERT_FALSE(failed);
  EXPECT_EQ(coded_text(failed.error()), "IO: read request body: gone");
  EXPECT_EQ(test::read_file(target()), content);  // untouched
  // The failed attempt's temporary file is gone as well.
  EXPECT_EQ(test::names_in(dir_.path()), std::vector<std::string>{"data.json"});

  // A source that throws, or claims more bytes than it was given room for: the target stays as it was
  // and no temporary file is left.
  const os::ByteSource throwing = [](std::span<std::uint8_t>) -> os::Result<std::size_t> {
    throw std::runtime_error("source broke");
  };
  // The exception passes out of write_file_atomic unchanged; the listing checked below shows the
  // write still cleaned up.
  EXPECT_THROW((void)write_file_atomic(target(), throwing, os::Overwrite::allowed), std::runtime_error);
  const os::ByteSource overrunning = [](std::span<std::uint8_t> into) -> os::Result<std::size_t> {
    // Claims one byte more than the buffer it was given.
    return into.size() + 1;
  };
  auto overran = write_file_atomic(target(), overrunning, os::Overwrite::allowed);
  ASSERT_FALSE(overran);
  EXPECT_EQ(coded_text(overran.error()), "IO: the content's source overran its buffer");
  EXPECT_EQ(test::read_file(target()), content);
  EXPECT_EQ(test::names_in(dir_.path()), std::vector<std::string>{"data.json"});
}

TEST_F(AtomicWrite, AWriteCutOffByTheEndOfTheProcessLeavesNothing) {
  // The content's source stalls (a request body that no longer arrives) past the end's wait.
  const std::string answer = test::in_child([&] {
    std::promise<void> stalled, resume;
    auto resumed = resume.get_future().share();
    // Call 1 gives 1000 bytes. Call 2 signals the test and blocks until resume, so the writer is
    // still inside the write while end_writes waits. Calls 2 and 3 then give 1000 bytes each, and
    // call 4 returns 0. The expected text shows the later replace finding no file and the folder
    // empty.
    const os::ByteSource stalling = [&stalled, resumed,
                                     calls = 0](std::span<std::uint8_t> into) mutable -> os::Result<std::size_t> {
      if (++calls == 2) {
        stalled.set_value();
        resumed.wait();
      }
      if (calls > 3) return 0;
      std::fill_n(into.begin(), 1000, std::uint8_t{'s'});
      return 1000;
    };
    CodedResult<void> written;
    std::thread writer([&] { written = write_file_atomic(target(), stalling, os::Overwrite::forbidden); });
    // Aborts if the writer has not reached its stall within 60 s, so the test cannot hang here.
    if (stalled.get_future().wait_for(std::chrono::seconds(60)) != std::future_status::ready) std::abort();
    // The 50 ms wait ends while the writer is still blocked, since it only resumes on the next
    // line.
    std::string out = os::end_writes(std::chrono::milliseconds(50)) ? "finished " : "cut off ";
    resume.set_value();
    writer.join();
    out += written ? "written" : coded_text(written.error());
    return out + " [" + (test::names_in(dir_.path()).empty() ? "" : "left") + "]";
  });
  EXPECT_EQ(answer, "cut off NOT_FOUND: replace file: No such file or directory (os error 2) []");
}

// 32 threads each write four times with overwrite allowed, and every round starts all of them
// together.
TEST_F(AtomicWrite, WritesToOneTargetStartedAtOnceEachGetATemporaryFile) {
  // Threads released together read the clock within a few 100 ns steps of each other; they must still not
  // share a temporary file.
  constexpr int kThreads = 32, kRounds = 4;
  std::mutex mutex;
  std::vector<std::string> failures;
  // std::barrier starts a new phase once all threads arrive, so this one barrier releases all four
  // rounds.
  std::barrier start(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // One length for all, so that the size check after each rename holds whichever write won.
      const std::string content = "writer " + std::to_string(100 + t);
      for (int k = 0; k < kRounds; ++k) {
        start.arrive_and_wait();
        if (auto written = write_file_atomic(target(), bytes_of(content), os::Overwrite::allowed); !written) {
          std::lock_guard lock(mutex);
          failures.push_back(coded_text(written.error()));
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  // No write may fail: replacing a target that is already there is not an error when overwrite is
  // allowed.
  EXPECT_EQ(failures, std::vector<std::string>{});
  // Whichever write finished last, the file holds that writer's whole text.
  EXPECT_TRUE(test::read_file(target()).starts_with("writer "));
  // None of the 128 writes left a temporary file.
  EXPECT_EQ(test::names_in(dir_.path()), std::vector<std::string>{"data.json"});
}

// A regular file, a folder and a dangling link each count as existing, even though the link points
// at nothing.
TEST_F(AtomicWrite, ForbiddenOverwriteRefusesAnythingAtTheTarget) {
  test::write_file(target(), "old");
  std::filesystem::create_directory(dir_ / "folder");
  std::filesystem::create_symlink(dir_ / "nowhere", dir_ / "dangling");
  for (const auto* name : {"data.json", "folder", "dangling"}) {
    const std::string path = (dir_ / name).string();
    auto got = write_file_atomic(path, bytes_of("new"), os::Overwrite::forbidden);
    ASSERT_FALSE(got) << name;
    EXPECT_EQ(coded_text(got.error()), "EXISTS: " + path + " already exists");
  }
  EXPECT_EQ(test::read_file(target()), "old");
  // None of the refused writes changed the file or added an entry.
  EXPECT_EQ(test::names_in(dir_.path()), (std::vector<std::string>{"dangling", "data.json", "folder"}));
}

// With overwrite allowed, a folder at the target fails only at the rename, and the temporary file
// written before it is removed.
TEST_F(AtomicWrite, FolderAtTargetFailsTheRenameAndCleansUp) {
  std::filesystem::create_directory(dir_ / "data.json");
  auto got = write_file_atomic(target(), bytes_of("x"), os::Overwrite::allowed);
  ASSERT_FALSE(got);
  EXPECT_EQ(coded_text(got.error()), "IO: replace file: Is a directory (os error 21)");
  EXPECT_EQ(test::names_in(dir_.path()), std::vector<std::string>{"data.json"});
}

// A missing parent and a parent that is a regular file give the same UNAVAILABLE error naming that
// parent; paths with no parent at all give INVALID_PATH.
TEST_F(AtomicWrite, ParentMustBeAnExistingFolder) {
  const std::string missing = (dir_ / "missing").string();
  EXPECT_EQ(coded_text(write_file_atomic(missing + "/f", bytes_of("x"), os::Overwrite::allowed).error()),
            "UNAVAILABLE: folder is not available: " + missing);
  test::write_file(dir_ / "plain", "x");
  EXPECT_EQ(coded_text(write_file_atomic((dir_ / "plain/f").string(), bytes_of("x"), os::Overwrite::allowed).error()),
            "UNAVAILABLE: folder is not available: " + (dir_ / "plain").string());
  for (const char* no_parent : {"", "/", "//"}) {
    EXPECT_EQ(coded_text(write_file_atomic(no_parent, bytes_of("x"), os::Overwrite::allowed).error()),
              "INVALID_PATH: path has no parent folder");
  }
  // The write never creates the missing folder.
  EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST_F(AtomicWrite, NulInNameFailsAtCreation) {
  // The length 4 keeps the NUL inside the std::string; without it the literal would end at "a".
  auto got = write_file_atomic(dir_.str() + std::string("/a\0b", 4), bytes_of("x"), os::Overwrite::allowed);
  ASSERT_FALSE(got);
  // The failure comes when the temporary file is created, so nothing is left in the folder.
  EXPECT_EQ(coded_text(got.error()), "IO: create temporary file: file name contained an unexpected NUL byte");
  EXPECT_TRUE(test::names_in(dir_.path()).empty());
}

TEST_F(AtomicWrite, ReplacesThroughAWriteProtectedFile) {
  // The rename replaces the entry; the old file's own mode does not matter.
  test::write_file(target(), "old");
  // Only the owner may read the old file, and nobody may write it.
  std::filesystem::permissions(target(), std::filesystem::perms::owner_read);
  ASSERT_TRUE(write_file_atomic(target(), bytes_of("new"), os::Overwrite::allowed));
  EXPECT_EQ(test::read_file(target()), "new");
}

TEST(FileStamp, JsonFormAndTimes) {
  test::TempDir dir;
  const auto path = dir / "f";
  test::write_file(path, "abc");
  // utimensat takes the access time first and the modification time second; the stamp uses the
  // second.
  struct timespec times[2] = {{1700000000, 123456789}, {1700000000, 987654321}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  auto stamp = make_file_stamp(path, bytes_of("abc"));
  // 987654321 ns past the second gives 1700000000987 ms, truncated rather than rounded; the hash
  // matches fnv1a64_hex("abc") above.
  EXPECT_EQ(nlohmann::ordered_json(stamp).dump(), R"({"hash":"e71fa2190541574b","size":3,"mtimeMs":1700000000987.0})");

  // Size and hash come from the bytes given, not from the file system.
  EXPECT_EQ(make_file_stamp(path, bytes_of("abcd")).size, 4u);

  // A modification time five seconds before 1970 is reported as 0 rather than as a negative
  // number.
  struct timespec before_1970[2] = {{-5, 0}, {-5, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), before_1970, 0), 0);
  EXPECT_EQ(make_file_stamp(path, bytes_of("abc")).mtime_ms, 0.0);

  // A file that does not exist gives a zero time, while size and hash still come from the given
  // empty bytes.
  auto missing = make_file_stamp(dir / "gone", bytes_of(""));
  EXPECT_EQ(nlohmann::ordered_json(missing).dump(), R"({"hash":"cbf29ce484222325","size":0,"mtimeMs":0.0})");
}

}  // namespace
}  // namespace vp::fsops
