// Files the user picked outside the workspace, and the desktop's file manager.
#pragma once

#include <string>
#include <string_view>

#include "vp/fsops/errors.hpp"
#include "vp/os/atomic_write.hpp"
#include "vp/os/fs.hpp"

namespace vp::fsops {

// The whole file at `path`, as received.
[[nodiscard]] CodedResult<os::Bytes> read_external(const std::string& path);

// The content written over the file at `path`; the target's folder must exist.
[[nodiscard]] CodedResult<void> write_external(const std::string& path, const os::WriteSource& content);

// Shows the folder in the file manager, creating it with its parents when nothing is at the path.
[[nodiscard]] CodedResult<void> open_folder(const std::string& path);

// Shows one entry of the workspace selected in the file manager.
[[nodiscard]] CodedResult<void> reveal_file(std::string_view root, std::string_view rel);

}  // namespace vp::fsops
