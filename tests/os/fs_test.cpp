// The platform layer's file operations against the real file system.
#include "vp/os/fs.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <optional>

#include "support/child_process.hpp"
#include "support/temp_dir.hpp"
#include "vp/os/process.hpp"

namespace vp::os {
namespace {

// Errors give the errno, a kind and text of the form "message (os error N)"; a path holding a NUL
// has no system error, so its code is 0.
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

  // The length 3 keeps the embedded NUL, which a plain literal would cut off at 'a'.
  auto nul = metadata(std::string("a\0b", 3));
  EXPECT_EQ(nul.error().code, 0);
  EXPECT_EQ(nul.error().text, "file name contained an unexpected NUL byte");
}

TEST(OsFs, WriteReadRename) {
  test::TempDir dir;
  // Large content checks that write_all writes every byte and that both reads return all of it.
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
  EXPECT_EQ(read_file_text(dir / "a").value(), big);
  EXPECT_EQ(metadata(dir / "a")->size, big.size());

  test::write_file(dir / "b", "b");
  // rename_noreplace refuses the existing "b" and leaves both files; rename_replace then moves "a"
  // over it, so only "b" remains.
  EXPECT_EQ(rename_noreplace(dir / "a", dir / "b").error().kind, ErrorKind::already_exists);
  ASSERT_TRUE(rename_replace(dir / "a", dir / "b"));
  EXPECT_EQ(test::names_in(dir.path()), std::vector<std::string>{"b"});
  ASSERT_TRUE(sync_dir(dir.path()));
}

// A FIFO (with or without a process at its other end), a socket or a device, reached directly or
// through a link, is refused at once by the whole-file read and the truncating write, instead of
// waiting on it or reading it without end; a folder is refused as a folder.
TEST(OsFs, OnlyRegularFilesAreReadOrTruncated) {
  test::TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((dir / "fifo-open").c_str(), 0600), 0);
  // The reader is opened first because a non-blocking write-only open of a FIFO with no reader
  // fails with ENXIO, and "fifo-open" needs a process at both of its ends.
  const int fifo_reader = ::open((dir / "fifo-open").c_str(), O_RDONLY | O_NONBLOCK);
  const int fifo_writer = ::open((dir / "fifo-open").c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(fifo_writer, 0);
  std::filesystem::create_symlink(dir / "fifo", dir / "fifo-link");
  std::filesystem::create_symlink("/dev/zero", dir / "zero-link");
  std::filesystem::create_directory(dir / "folder");
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socket_path = (dir / "socket").string();
  // Copies the path with its terminating NUL into sun_path, and bind then creates the socket file
  // at that path.
  std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size() + 1);
  ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);

  const std::string special = "not a regular file";
  const std::map<std::string, std::string> cases{
      {"fifo", special},
      {"fifo-open", special},
      {"fifo-link", special},
      {"zero-link", special},
      {"/dev/null", special},
      {"socket", special},
      {"folder", "Is a directory (os error 21)"},
  };
  for (const auto& [name, text] : cases) {
    // Names that start with '/' are system paths and are used as they are; every other name lies
    // in the temporary folder.
    const Path path = name.starts_with('/') ? Path(name) : dir / name;
    auto read = read_file(path);
    ASSERT_FALSE(read) << name;
    EXPECT_EQ(read.error().text, text) << name;
    // Every refusal, the folder's included, has the kind other.
    EXPECT_EQ(read.error().kind, ErrorKind::other) << name;
    EXPECT_EQ(read_file_text(path).error().text, text) << name;
    auto truncated = create_truncate(path);
    ASSERT_FALSE(truncated) << name;
    EXPECT_EQ(truncated.error().text, text) << name;
  }
  // The refused truncating opens leave the FIFO a FIFO: it is not replaced by a regular file.
  EXPECT_EQ(std::filesystem::status(dir / "fifo").type(), std::filesystem::file_type::fifo);
  ::close(sock);
  ::close(fifo_writer);
  ::close(fifo_reader);
}

// An 8 GiB file (sparse, so it costs no disk) cannot be held by a process limited to 1 GiB of address
// space: the read answers ENOMEM instead of throwing.
TEST(OsFs, ContentTooLargeToHoldIsAnError) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator ends the process on a refused allocation";
#endif
  test::TempDir dir;
  test::write_file(dir / "huge", "x");
  test::write_file(dir / "small", "small");
  // 8 << 30 = 8,589,934,592 bytes.
  std::filesystem::resize_file(dir / "huge", std::uintmax_t{8} << 30);
  // The address-space limit is set inside in_child's lambda, so it stays out of the test runner; a
  // failing setrlimit ends the child with status 1.
  const std::string answer = test::in_child([&] {
    constexpr rlim_t kOneGib = rlim_t{1} << 30;
    const rlimit limit{kOneGib, kOneGib};
    if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(1);
    auto huge = read_file(dir / "huge");
    auto small = read_file(dir / "small");
    // Reading the small file after the huge read failed shows that the process can still allocate
    // and read.
    return (huge ? "read " + std::to_string(huge->size()) : huge.error().text) + ", then " +
           (small ? std::string(small->begin(), small->end()) : small.error().text);
  });
  // ENOMEM is errno 12.
  EXPECT_EQ(answer, "Cannot allocate memory (os error 12), then small");
}

// A regular file under another program's lease refuses a non-blocking open; the read waits for the
// lease to be given up, as any reader would, instead of failing.
TEST(OsFs, ReadWaitsForALeaseHolder) {
  test::TempDir dir;
  test::write_file(dir / "leased", "content");
  // Through the pipe the child tells whether it took the lease ('y') or not ('n') before the
  // parent goes on.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  // Static, so that the signal handler, a lambda without captures, can reach the descriptor.
  static int leased_fd = -1;
  const pid_t holder = ::fork();
  if (holder == 0) {
    leased_fd = ::open((dir / "leased").c_str(), O_RDONLY);
    ::signal(SIGIO, [](int) { ::fcntl(leased_fd, F_SETLEASE, F_UNLCK); });
    const char state = ::fcntl(leased_fd, F_SETLEASE, F_WRLCK) == 0 ? 'y' : 'n';
    if (::write(ready[1], &state, 1) != 1) ::_exit(3);
    // The child never returns into the test code; the parent ends it with SIGKILL.
    for (;;) ::pause();
  }
  char state = 0;
  const bool told = ::read(ready[0], &state, 1) == 1;
  ::close(ready[0]);
  ::close(ready[1]);
  std::optional<Result<Bytes>> read;
  // The read can only wait on a lease that was taken; without one it is not tried, and the test is
  // skipped further down.
  if (state == 'y') read = read_file(dir / "leased");
  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
  ASSERT_TRUE(told);
  if (!read) GTEST_SKIP() << "no lease could be taken here";
  ASSERT_TRUE(*read) << read->error().text;
  EXPECT_EQ(std::string((*read)->begin(), (*read)->end()), "content");
}

TEST(OsFs, LinksFollowedOrNot) {
  test::TempDir dir;
  std::filesystem::create_directory(dir / "d");
  std::filesystem::create_directory_symlink(dir / "d", dir / "l");
  EXPECT_EQ(metadata(dir / "l")->type, FileType::directory);
  EXPECT_EQ(symlink_metadata(dir / "l")->type, FileType::symlink);
  // Both canonical forms resolve to the same real folder.
  EXPECT_EQ(os::canonical(dir / "l").value(), os::canonical(dir / "d").value());
}

TEST(OsFs, CreateDirAllAndRemove) {
  test::TempDir dir;
  ASSERT_TRUE(create_dir_all(dir / "a/b/c"));
  // Creating a folder tree that already exists succeeds again.
  ASSERT_TRUE(create_dir_all(dir / "a/b/c"));
  test::write_file(dir / "file", "x");
  EXPECT_EQ(create_dir_all(dir / "file").error().kind, ErrorKind::already_exists);
  // A file in the way further up counts as already existing too, however deep the wanted folder.
  EXPECT_EQ(create_dir_all(dir / "file/sub").error().kind, ErrorKind::already_exists);
  EXPECT_EQ(create_dir_all(dir / "file/sub/deeper").error().kind, ErrorKind::already_exists);
  // "a" still holds b/c, so ENOTEMPTY comes back as it is; removing a folder as a file is
  // permission_denied, and a second removal of "file" is not_found.
  EXPECT_EQ(remove_empty_dir(dir / "a").error().code, ENOTEMPTY);
  EXPECT_EQ(force_remove_file(dir / "a").error().kind, ErrorKind::permission_denied);
  ASSERT_TRUE(force_remove_file(dir / "file"));
  EXPECT_EQ(force_remove_file(dir / "file").error().kind, ErrorKind::not_found);
}

TEST(OsFs, ListsEntriesWithTypes) {
  test::TempDir dir;
  test::write_file(dir / "f", "x");
  std::filesystem::create_directory(dir / "d");
  auto reader = open_dir(dir.path());
  ASSERT_TRUE(reader);
  std::map<std::string, FileType> seen;
  // next() gives nothing at the end, and each entry may itself be an error, hence the inner check;
  // the map comparison shows "." and ".." are not listed.
  while (auto entry = reader->next()) {
    ASSERT_TRUE(*entry);
    seen[(*entry)->name] = (*entry)->type;
  }
  EXPECT_EQ(seen, (std::map<std::string, FileType>{{"d", FileType::directory}, {"f", FileType::regular}}));
  // A regular file opened as a folder has the kind not_found.
  EXPECT_EQ(open_dir(dir / "f").error().kind, ErrorKind::not_found);
}

TEST(OsProcess, FoldersAndClock) {
  EXPECT_GT(system_time_ns(), 1'600'000'000'000'000'000ull);
  auto exe = executable_path();
  ASSERT_TRUE(exe);
  // The test program is named os_tests, so the path of its executable ends in that name.
  EXPECT_EQ(exe->filename(), "os_tests");
  ::setenv("XDG_DATA_HOME", "/tmp/xdg-data", 1);
  EXPECT_EQ(user_data_dir().value(), "/tmp/xdg-data");
  ::setenv("XDG_DATA_HOME", "relative", 1);  // ignored: only an absolute path counts
  ::setenv("HOME", "/home/someone", 1);
  // With XDG_DATA_HOME relative, the folder falls back to .local/share under HOME.
  EXPECT_EQ(user_data_dir().value(), "/home/someone/.local/share");
}

}  // namespace
}  // namespace vp::os
