// A path's folder and last part, read from its text alone.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "vp/os/fs.hpp"

namespace vp::os {

struct PathParts {
  Path parent;       // the empty path for a bare name, which is taken against the working folder
  std::string name;  // empty when the last part is "." or ".."
};

// Trailing separators are ignored; nothing for an empty path or the root.
[[nodiscard]] std::optional<PathParts> split_path(std::string_view path);

}  // namespace vp::os
