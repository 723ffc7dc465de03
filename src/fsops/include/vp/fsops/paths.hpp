// The two checks of every workspace command: the root is an existing folder, and the relative path
// stays under it; and a path's parent and last part.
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

struct PathParts {
  os::Path parent;   // the empty path for a bare name, which is taken against the working folder
  std::string name;  // empty when the last part is "." or ".."
};

// A path's parent and last part from its text alone, trailing separators ignored; nothing for an empty
// path or the root.
[[nodiscard]] std::optional<PathParts> split_path(std::string_view path);

}  // namespace vp::fsops
