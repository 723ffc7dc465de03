// The one careful whole-file write of the program, for every writer in it (the file service and the
// updater), in the shape of Chromium's ImportantFileWriter.
//
// What it promises:
// - Readers of the target see the old file or the whole new one, never a part; a crash at any point leaves
//   one of the two in place.
// - The new content goes into a temporary file in the target's folder (named by temporary_name), created
//   exclusively, written, given its permission bits when asked, and flushed to the disk before the rename
//   (unless WriteOptions::flush is off).
// - The rename replaces the target (Overwrite::allowed), or takes the target's name only when nothing is
//   there (Overwrite::forbidden: tested right before the rename, and refused by the rename itself).
// - The folder is flushed after the rename, so that the new name survives a power cut, unless the caller
//   flushes it once for many files. A failed folder flush is only logged, as the rename has happened.
// - Every failure before the rename leaves the target untouched and removes the temporary file (a failed
//   removal is only logged); so does a prepared write that is dropped uncommitted, or a thrown source.
// - The temporary file is pending (vp/os/pending_writes.hpp) until it is renamed or removed: the end of the
//   process waits for it, and removes it when it cannot wait any longer.
// Writes to one target at once each have their own temporary file; the last rename wins.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "vp/os/error.hpp"
#include "vp/os/fs.hpp"

namespace vp::os {

enum class Overwrite { forbidden, allowed };
// Whether a commit flushes the folder, or leaves that to a caller that flushes once for many files.
enum class FolderSync { now, by_caller };

// Where a write's bytes come from when they are not at hand: each call fills the start of `into` with the
// next bytes and answers how many, 0 at the end. They are written as they come, so they are never all in
// memory; a failure of the source ends the write with that failure.
using ByteSource = std::function<Result<std::size_t>(std::span<std::uint8_t> into)>;
// The new content: bytes at hand, or a source.
using WriteSource = std::variant<std::span<const std::uint8_t>, ByteSource>;

struct WriteOptions {
  Overwrite overwrite = Overwrite::allowed;
  std::optional<std::uint32_t> mode;  // the new file's permission bits; nothing: the system's default
  // false: neither the file nor its folder is flushed, so the target is whole or absent across a crash of
  // the program, but not across a power cut. For copies that are worth less than the time of a flush.
  bool flush = true;
};

// The step at which a write failed.
enum class WriteStep {
  create,    // the temporary file could not be made (a path without a last part included)
  source,    // the source failed, or answered more bytes than it had room for; the error is as it gave it
  write,     // writing the temporary file
  set_mode,  // giving it the permission bits
  flush,     // flushing it to the disk
  rename,    // putting it in the target's place; already_exists when a forbidden overwrite met a target
};

struct WriteFailure {
  WriteStep step = WriteStep::create;
  Error error;
};

template <class T>
using WriteResult = std::expected<T, WriteFailure>;

class PreparedWrite;

// The write in two halves, so that other work can run while the temporary file is written and flushed:
// prepare_write leaves the flushed temporary file, PreparedWrite::commit puts it in the target's place.
[[nodiscard]] WriteResult<PreparedWrite> prepare_write(const Path& target, const WriteSource& content,
                                                       const WriteOptions& options);

// Both halves in one call.
[[nodiscard]] WriteResult<void> write_file(const Path& target, const WriteSource& content, const WriteOptions& options);

// A flushed temporary file waiting to take the target's place. Only prepare_write makes one; dropped
// uncommitted, it removes its temporary file.
class PreparedWrite {
 public:
  PreparedWrite(PreparedWrite&& other) noexcept;
  PreparedWrite& operator=(PreparedWrite&&) = delete;
  PreparedWrite(const PreparedWrite&) = delete;
  PreparedWrite& operator=(const PreparedWrite&) = delete;
  ~PreparedWrite();

  // Renames the temporary file into the target's place; once only (a second commit fails at the rename
  // step). The temporary file is gone afterwards, renamed or removed.
  [[nodiscard]] WriteResult<void> commit(FolderSync folder_sync = FolderSync::now);
  [[nodiscard]] const Path& target() const { return target_; }
  [[nodiscard]] Overwrite overwrite() const { return overwrite_; }
  // How many bytes were written.
  [[nodiscard]] std::uint64_t size() const { return size_; }

 private:
  friend WriteResult<PreparedWrite> prepare_write(const Path&, const WriteSource&, const WriteOptions&);
  PreparedWrite(Path target, Path temp, Path folder, std::uint64_t size, Overwrite overwrite, bool flushed);

  Path target_, temp_, folder_;
  std::uint64_t size_ = 0;
  Overwrite overwrite_ = Overwrite::allowed;
  bool flushed_ = true;
  bool pending_ = false;
};

// Flushes a folder after renames into it, so that the new names survive a power cut. A failure is only
// logged: the renames have happened and nothing can be undone.
void sync_dir_after_rename(const Path& folder);

// The temporary file's name for a target's final name: ".<name>.<pid>-<time>.vptmp", the time in
// nanoseconds since 1970, rounded down to this program's steps of 100 ns.
[[nodiscard]] std::string temporary_name(std::string_view final_name, std::uint32_t pid, std::uint64_t time_ns);

}  // namespace vp::os
