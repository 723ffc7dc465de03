// The one whole-file write of the file service: a flushed temporary file in the target's folder, renamed
// over the target, then a size check.
//
// What it promises:
// - Readers of the target see the old file or the whole new one, never a part; a crash at any point leaves
//   one of the two in place.
// - The temporary file is flushed to the disk before the rename. The folder is flushed after it, so that
//   the new name survives a power cut; a failed folder flush is ignored, as the rename has happened.
// - Every failure before the rename leaves the target untouched and removes the temporary file (a failed
//   removal is ignored); so does a prepared write that is dropped uncommitted.
// - With Overwrite::forbidden an existing target is never replaced: EXISTS, before and after writing.
// - A failure after the rename (the target's size cannot be read, or is not what was written, VERIFY)
//   leaves the new content in place and only reports.
// - The temporary file is pending (vp/os/pending_writes.hpp) until it is renamed or removed: the end of
//   the process waits for it, and removes it when it cannot wait any longer.
// Writes to one target at once each have their own temporary file; the last rename wins.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <variant>

#include "vp/fsops/errors.hpp"
#include "vp/os/fs.hpp"

namespace vp::fsops {

enum class Overwrite { forbidden, allowed };
// Whether commit flushes the folder, or leaves that to a caller that flushes once for many files.
enum class FolderSync { now, by_caller };

// Where a write's bytes come from when they are not at hand: each call fills the start of `into` with the
// next bytes and answers how many, 0 at the end. They are written as they come, so they are never all in
// memory; a failure of the source is the write's answer.
using ChunkSource = std::function<CodedResult<std::size_t>(std::span<std::uint8_t> into)>;
// The new content: bytes at hand, or a source.
using WriteSource = std::variant<std::span<const std::uint8_t>, ChunkSource>;

[[nodiscard]] CodedResult<void> write_file_atomic(const os::Path& target, const WriteSource& content, Overwrite overwrite);

// The same write in two halves, so that other work can run while the temporary file is written and
// flushed: prepare writes the flushed temporary file, commit puts it in the target's place. A prepared
// write that is dropped uncommitted removes its temporary file.
class PreparedWrite {
 public:
  PreparedWrite(os::Path target, os::Path temp, os::Path parent, std::uint64_t size, Overwrite overwrite);
  PreparedWrite(PreparedWrite&& other) noexcept;
  PreparedWrite& operator=(PreparedWrite&&) = delete;
  PreparedWrite(const PreparedWrite&) = delete;
  PreparedWrite& operator=(const PreparedWrite&) = delete;
  ~PreparedWrite();

  // The new name is made durable with a flush of the folder, unless the caller does that itself once for
  // many files (a workspace copy).
  [[nodiscard]] CodedResult<void> commit(FolderSync folder_sync = FolderSync::now);
  // Whether commit put the new content in the target's place, also when the check after it then failed.
  [[nodiscard]] bool renamed() const { return renamed_; }

 private:
  os::Path target_, temp_, parent_;
  std::uint64_t size_ = 0;
  Overwrite overwrite_ = Overwrite::allowed;
  bool pending_ = false;
  bool renamed_ = false;
};

[[nodiscard]] CodedResult<PreparedWrite> prepare_atomic_write(const os::Path& target, std::span<const std::uint8_t> bytes,
                                                          Overwrite overwrite);

// The temporary file's name for a target's final name: ".<name>.<pid>-<time>.vptmp", the time in
// nanoseconds since 1970, rounded down to this program's steps of 100 ns.
[[nodiscard]] std::string temporary_name(std::string_view final_name, std::uint32_t pid, std::uint64_t time_ns);

}  // namespace vp::fsops
