// Whole-file reads and writes, metadata, folders and renames. Paths are the system's own bytes; a path
// holding a NUL byte fails before reaching the system.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "vp/os/error.hpp"

namespace vp::os {

using Bytes = std::vector<std::uint8_t>;
using Path = std::filesystem::path;

// A NUL byte would cut a path short at the system call: such a path is refused with the layer's fixed
// text "file name contained an unexpected NUL byte" before it reaches the system.
[[nodiscard]] Status refuse_nul(const Path& path);

enum class FileType { regular, directory, symlink, other };

struct Metadata {
  FileType type = FileType::other;
  std::uint64_t size = 0;
  std::int64_t mtime_ns = 0;  // last write, nanoseconds since 1970-01-01 UTC (negative before)
};

// Follows symbolic links.
[[nodiscard]] Result<Metadata> metadata(const Path& path);
// Does not follow a final symbolic link.
[[nodiscard]] Result<Metadata> symlink_metadata(const Path& path);
[[nodiscard]] bool is_directory(const Path& path);     // links followed; false on any failure
[[nodiscard]] bool is_regular_file(const Path& path);  // links followed; false on any failure

// The whole content of a regular file (links followed). A folder fails with EISDIR; a FIFO, socket or
// device with the fixed text "not a regular file", without waiting on it; a content too large to hold
// with ENOMEM.
[[nodiscard]] Result<Bytes> read_file(const Path& path);
// The same into a string, for text that is answered as a string (no second copy).
[[nodiscard]] Result<std::string> read_file_text(const Path& path);

// An open file, closed by its destructor.
class File {
 public:
  File() = default;
  explicit File(int fd) : fd_(fd) {}
  File(File&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

  // Writes every byte, repeating short writes.
  [[nodiscard]] Status write_all(std::span<const std::uint8_t> bytes);
  // Flushes data and metadata to the disk.
  [[nodiscard]] Status flush();
  [[nodiscard]] Status close();
  [[nodiscard]] int fd() const { return fd_; }

 private:
  int fd_ = -1;
};

// Creates a new file; fails with already_exists when anything is at the path.
[[nodiscard]] Result<File> create_new(const Path& path);
// Creates or truncates a regular file; anything else at the path fails as read_file says.
[[nodiscard]] Result<File> create_truncate(const Path& path);

// Renames, replacing an existing target.
[[nodiscard]] Status rename_replace(const Path& from, const Path& to);
// Renames without replacing: already_exists when the target exists (atomic where the file system allows).
[[nodiscard]] Status rename_noreplace(const Path& from, const Path& to);
// Swaps the files at two paths at once, both of which must exist. Fails with ENOTSUP (kind other) where
// the file system cannot.
[[nodiscard]] Status exchange_names(const Path& one, const Path& other);

// Removes the name of a file (unlink): the program's own files and those a command removes; a folder fails
// with the system's own error.
[[nodiscard]] Status remove_file(const Path& path);
// Removes a file that the user asked to delete, even one marked read-only (which a Windows removal refuses
// unless forced); a folder is refused with "permission denied" (EACCES), as deleting a folder through a
// file deletion is an access violation.
[[nodiscard]] Status force_remove_file(const Path& path);
[[nodiscard]] Status remove_empty_dir(const Path& path);  // rmdir
[[nodiscard]] Status create_dir(const Path& path);        // one level; already_exists when present
// Creates the folder and every missing parent; an existing folder is success, a file in the way fails
// with already_exists.
[[nodiscard]] Status create_dir_all(const Path& path);
// fsync of a folder, so that a rename inside it survives a power cut.
[[nodiscard]] Status sync_dir(const Path& path);

[[nodiscard]] Result<Path> canonical(const Path& path);

// One entry of a folder listing, read entry by entry. Entries "." and ".." never appear.
struct FolderEntry {
  std::string name;                 // the raw bytes of the name
  FileType type = FileType::other;  // from the listing; a link is FileType::symlink
};

class DirReader {
 public:
  DirReader() = default;
  DirReader(DirReader&& other) noexcept;
  DirReader& operator=(DirReader&& other) noexcept;
  DirReader(const DirReader&) = delete;
  DirReader& operator=(const DirReader&) = delete;
  ~DirReader();

  // The next entry; nothing at the end. A failed read is answered once as an error, and the listing ends
  // there: the system cannot say where it would go on.
  [[nodiscard]] std::optional<Result<FolderEntry>> next();
  // Size of an entry without following links (one fstatat on the open folder).
  [[nodiscard]] Result<Metadata> entry_metadata(const std::string& name) const;

 private:
  friend Result<DirReader> open_dir(const Path& path);
  void* dir_ = nullptr;  // DIR*
};

[[nodiscard]] Result<DirReader> open_dir(const Path& path);

}  // namespace vp::os
