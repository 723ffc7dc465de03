// The two checks of every workspace command: the root is an existing folder, and the relative path
// stays under it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "vp/fsops/errors.hpp"
#include "vp/os/fs.hpp"

namespace vp::fsops {

// UNAVAILABLE "workspace folder is not available: <root>" unless the root (links followed) is a folder.
[[nodiscard]] CodedResult<void> require_workspace_folder(std::string_view root);

// Joins the "/"-separated pieces of `rel` under `root`. INVALID_PATH for an empty root or for a piece
// that is empty, "." or "..", or holds "\" or ":". An empty `rel` is the root itself.
[[nodiscard]] CodedResult<os::Path> resolve_workspace_path(std::string_view root, std::string_view rel);

}  // namespace vp::fsops
