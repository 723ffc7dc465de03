// The file service's whole-file write: the careful write of vp/os/atomic_write.hpp (what it promises is
// said there), with the service's checks before it and after it, and its failures as coded errors.
//
// - Before: INVALID_PATH "path has no parent folder", UNAVAILABLE "folder is not available: <folder>",
//   and with Overwrite::forbidden EXISTS "<target> already exists" (checked again at the rename).
// - The steps: IO "create temporary file: ...", "write temporary file: ..." (writing and flushing), the
//   source's own failure as IO with its text, "replace file: ..." (codes by the failure's category).
// - After the rename: the target's size must be what was written (VERIFY); a failure here leaves the new
//   content in place and only reports.
#pragma once

#include <cstdint>
#include <span>

#include "vp/fsops/errors.hpp"
#include "vp/os/atomic_write.hpp"
#include "vp/os/fs.hpp"

namespace vp::fsops {

[[nodiscard]] CodedResult<void> write_file_atomic(const os::Path& target, const os::WriteSource& content,
                                                  os::Overwrite overwrite);

// The same write in two halves (os::prepare_write, then commit_atomic_write), so that other work can run
// while the temporary file is written and flushed.
[[nodiscard]] CodedResult<os::PreparedWrite> prepare_atomic_write(const os::Path& target,
                                                                  std::span<const std::uint8_t> bytes,
                                                                  os::Overwrite overwrite);
[[nodiscard]] CodedResult<void> commit_atomic_write(os::PreparedWrite& prepared,
                                                    os::FolderSync folder_sync = os::FolderSync::now);

}  // namespace vp::fsops
