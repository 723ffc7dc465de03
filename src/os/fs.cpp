#include "vp/os/fs.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <new>

#include "vp/os/log.hpp"

namespace vp::os {
namespace {

std::unexpected<Error> fail_errno() { return std::unexpected(error_from_errno(errno)); }

FileType type_of(mode_t mode) {
  if (S_ISREG(mode)) return FileType::regular;
  if (S_ISDIR(mode)) return FileType::directory;
  if (S_ISLNK(mode)) return FileType::symlink;
  return FileType::other;
}

Metadata from_stat(const struct stat& st) {
  Metadata m;
  m.type = type_of(st.st_mode);
  m.size = static_cast<std::uint64_t>(st.st_size);
  m.mtime_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
  return m;
}

// A FIFO, socket or device: reading or writing it could wait forever or never end.
Error not_regular_error() { return error_fixed("not a regular file"); }

bool is_special(mode_t mode) { return !S_ISREG(mode) && !S_ISDIR(mode); }

int open_retrying(const Path& path, int flags) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Opens a regular file and nothing else, without waiting on the way: a FIFO or device found by the look
// beforehand is never opened, and one that takes its place meanwhile is opened without blocking and
// refused by the type of what was opened. A folder answers "is a directory".
Result<File> open_regular(const Path& path, int flags, struct stat& st) {
  if (auto ok = refuse_nul(path); !ok) return std::unexpected(ok.error());
  const bool seen = ::stat(path.c_str(), &st) == 0;
  if (seen && is_special(st.st_mode)) return std::unexpected(not_regular_error());
  flags |= O_CLOEXEC | O_NOCTTY;
  int fd = open_retrying(path, flags | O_NONBLOCK);
  // Only a lease held by another program refuses a non-blocking open of a regular file; wait for it as
  // any reader would.
  if (fd < 0 && errno == EWOULDBLOCK && seen && S_ISREG(st.st_mode)) fd = open_retrying(path, flags);
  if (fd < 0) return fail_errno();
  File file(fd);
  if (::fstat(fd, &st) != 0) return fail_errno();
  if (S_ISDIR(st.st_mode)) return std::unexpected(error_from_errno(EISDIR));
  if (!S_ISREG(st.st_mode)) return std::unexpected(not_regular_error());
  const int status = ::fcntl(fd, F_GETFL);
  if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) return fail_errno();
  return file;
}

}  // namespace

Status refuse_nul(const Path& path) {
  if (path.native().find('\0') == std::string::npos) return {};
  return std::unexpected(error_fixed("file name contained an unexpected NUL byte"));
}

Result<Metadata> metadata(const Path& path) {
  if (auto ok = refuse_nul(path); !ok) return std::unexpected(ok.error());
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return fail_errno();
  return from_stat(st);
}

Result<Metadata> symlink_metadata(const Path& path) {
  if (auto ok = refuse_nul(path); !ok) return std::unexpected(ok.error());
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return fail_errno();
  return from_stat(st);
}

bool is_directory(const Path& path) {
  auto m = metadata(path);
  return m && m->type == FileType::directory;
}

bool is_regular_file(const Path& path) {
  auto m = metadata(path);
  return m && m->type == FileType::regular;
}

namespace {

template <class Buffer>
Result<Buffer> read_whole(const Path& path) {
  struct stat st;
  auto file = open_regular(path, O_RDONLY, st);
  if (!file) return std::unexpected(file.error());
  const int fd = file->fd();
  // Sized once from the file's size, with one byte more so that the read that finds the end needs no
  // larger buffer. A file that grows meanwhile is read on, the buffer doubling.
  const auto size = static_cast<std::uint64_t>(st.st_size);
  Buffer out;
  try {
    if (size >= out.max_size()) return std::unexpected(error_from_errno(ENOMEM));
    out.resize(static_cast<std::size_t>(size) + 1);
    std::size_t filled = 0;
    for (;;) {
      if (filled == out.size()) {
        if (out.size() > out.max_size() / 2) return std::unexpected(error_from_errno(ENOMEM));
        out.resize(std::max(out.size() * 2, std::size_t{65536}));
      }
      const ssize_t n = ::read(fd, out.data() + filled, out.size() - filled);
      if (n < 0) {
        if (errno == EINTR) continue;
        return fail_errno();
      }
      if (n == 0) break;
      filled += static_cast<std::size_t>(n);
    }
    out.resize(filled);
  } catch (const std::bad_alloc&) {
    // More than this process can hold: an answer, not the end of the program.
    return std::unexpected(error_from_errno(ENOMEM));
  }
  return out;
}

}  // namespace

Result<Bytes> read_file(const Path& path) { return read_whole<Bytes>(path); }
Result<std::string> read_file_text(const Path& path) { return read_whole<std::string>(path); }

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

File::~File() {
  if (fd_ >= 0) ::close(fd_);
}

Status File::write_all(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail_errno();
    }
    if (n == 0) return std::unexpected(error_fixed("failed to write whole buffer"));
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return {};
}

Status File::flush() {
  if (::fsync(fd_) != 0) return fail_errno();
  return {};
}

Status File::close() {
  int fd = std::exchange(fd_, -1);
  if (fd >= 0 && ::close(fd) != 0 && errno != EINTR) return fail_errno();
  return {};
}

Result<File> create_new(const Path& path) {
  if (auto ok = refuse_nul(path); !ok) return std::unexpected(ok.error());
  // Nothing may be at the path, so no FIFO or device can be opened here.
  const int fd = open_retrying(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC);
  if (fd < 0) return fail_errno();
  return File(fd);
}

Result<File> create_truncate(const Path& path) {
  struct stat st;
  return open_regular(path, O_WRONLY | O_CREAT | O_TRUNC, st);
}

Status rename_replace(const Path& from, const Path& to) {
  if (auto ok = refuse_nul(from); !ok) return ok;
  if (auto ok = refuse_nul(to); !ok) return ok;
  if (::rename(from.c_str(), to.c_str()) != 0) return fail_errno();
  return {};
}

Status rename_noreplace(const Path& from, const Path& to) {
  if (auto ok = refuse_nul(from); !ok) return ok;
  if (auto ok = refuse_nul(to); !ok) return ok;
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return fail_errno();
  // The file system does not know the flag. A hard link refuses an existing name just as atomically.
  if (::link(from.c_str(), to.c_str()) == 0) {
    // The file is in place under its new name; an old name left over is only untidy.
    if (::unlink(from.c_str()) != 0) log::ignored("remove the old name " + from.string(), error_from_errno(errno));
    return {};
  }
  if (errno != EPERM && errno != ENOTSUP && errno != ENOSYS) return fail_errno();
  // Nor hard links (FAT and some network shares): test, then rename.
  struct stat st;
  if (::lstat(to.c_str(), &st) == 0) return std::unexpected(error_from_errno(EEXIST));
  return rename_replace(from, to);
}

Status exchange_names(const Path& one, const Path& other) {
  if (auto ok = refuse_nul(one); !ok) return ok;
  if (auto ok = refuse_nul(other); !ok) return ok;
  if (::renameat2(AT_FDCWD, one.c_str(), AT_FDCWD, other.c_str(), RENAME_EXCHANGE) == 0) return {};
  if (errno == EINVAL || errno == ENOSYS) errno = ENOTSUP;
  return fail_errno();
}

Status remove_file(const Path& path) {
  if (auto ok = refuse_nul(path); !ok) return std::unexpected(ok.error());
  if (::unlink(path.c_str()) != 0) return fail_errno();
  return {};
}

Status force_remove_file(const Path& path) {
  if (auto ok = refuse_nul(path); !ok) return std::unexpected(ok.error());
  if (::unlink(path.c_str()) == 0) return {};
  return std::unexpected(error_from_errno(errno == EISDIR ? EACCES : errno));
}

Status remove_empty_dir(const Path& path) {
  if (auto ok = refuse_nul(path); !ok) return std::unexpected(ok.error());
  if (::rmdir(path.c_str()) != 0) return fail_errno();
  return {};
}

Status create_dir(const Path& path) {
  if (auto ok = refuse_nul(path); !ok) return std::unexpected(ok.error());
  if (::mkdir(path.c_str(), 0777) != 0) return fail_errno();
  return {};
}

Status create_dir_all(const Path& path) {
  if (auto ok = refuse_nul(path); !ok) return std::unexpected(ok.error());
  if (path.empty()) return std::unexpected(error_from_errno(ENOENT));
  if (::mkdir(path.c_str(), 0777) == 0) return {};
  int err = errno;
  if (err == EEXIST) {
    if (os::is_directory(path)) return {};
    return std::unexpected(error_from_errno(EEXIST));
  }
  // ENOTDIR: a file stands where a parent folder is wanted; going up reports it as already existing.
  if (err != ENOENT && err != ENOTDIR) return std::unexpected(error_from_errno(err));
  Path parent = path.parent_path();
  if (parent.empty() || parent == path) return std::unexpected(error_from_errno(err));
  if (auto made = create_dir_all(parent); !made) return made;
  if (::mkdir(path.c_str(), 0777) == 0) return {};
  err = errno;
  // Another process may have made it meanwhile.
  if (err == EEXIST && os::is_directory(path)) return {};
  return std::unexpected(error_from_errno(err));
}

Status sync_dir(const Path& path) {
  if (auto ok = refuse_nul(path); !ok) return std::unexpected(ok.error());
  int fd = ::open(path.empty() ? "." : path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return fail_errno();
  int rc = ::fsync(fd);
  int err = errno;
  ::close(fd);
  if (rc != 0 && err != EINVAL) return std::unexpected(error_from_errno(err));
  return {};
}

Result<Path> canonical(const Path& path) {
  if (auto ok = refuse_nul(path); !ok) return std::unexpected(ok.error());
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return fail_errno();
  Path out(resolved);
  ::free(resolved);
  return out;
}

DirReader::DirReader(DirReader&& other) noexcept : dir_(std::exchange(other.dir_, nullptr)) {}

DirReader& DirReader::operator=(DirReader&& other) noexcept {
  if (this != &other) {
    if (dir_) ::closedir(static_cast<DIR*>(dir_));
    dir_ = std::exchange(other.dir_, nullptr);
  }
  return *this;
}

DirReader::~DirReader() {
  if (dir_) ::closedir(static_cast<DIR*>(dir_));
}

std::optional<Result<FolderEntry>> DirReader::next() {
  if (!dir_) return std::nullopt;
  auto* dir = static_cast<DIR*>(dir_);
  for (;;) {
    errno = 0;
    struct dirent* entry = ::readdir(dir);
    if (entry == nullptr) {
      int err = errno;
      // A failed read ends the listing after reporting once, so that it never loops.
      ::closedir(dir);
      dir_ = nullptr;
      if (err != 0) return Result<FolderEntry>(std::unexpected(error_from_errno(err)));
      return std::nullopt;
    }
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    FolderEntry out;
    switch (entry->d_type) {
      case DT_REG: out.type = FileType::regular; break;
      case DT_DIR: out.type = FileType::directory; break;
      case DT_LNK: out.type = FileType::symlink; break;
      case DT_UNKNOWN: {
        auto m = entry_metadata(name);
        out.type = m ? m->type : FileType::other;
        break;
      }
      default: out.type = FileType::other; break;
    }
    out.name = std::move(name);
    return Result<FolderEntry>(std::move(out));
  }
}

Result<Metadata> DirReader::entry_metadata(const std::string& name) const {
  if (!dir_) return std::unexpected(error_from_errno(EBADF));
  struct stat st;
  if (::fstatat(::dirfd(static_cast<DIR*>(dir_)), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return fail_errno();
  return from_stat(st);
}

Result<DirReader> open_dir(const Path& path) {
  if (auto ok = refuse_nul(path); !ok) return std::unexpected(ok.error());
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) return fail_errno();
  DirReader reader;
  reader.dir_ = dir;
  return reader;
}

}  // namespace vp::os
