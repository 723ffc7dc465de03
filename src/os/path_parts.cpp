/*
 * Splits a path's text at its last slash, after dropping trailing slashes, without touching the
 * file system.
 */
#include "vp/os/path_parts.hpp"

namespace vp::os {

std::optional<PathParts> split_path(std::string_view path) {
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  if (path.empty()) return std::nullopt;
  const auto slash = path.rfind('/');
  PathParts out;
  const std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (last != "." && last != "..") out.name = last;
  if (slash == std::string_view::npos) return out;
  std::string_view parent = path.substr(0, slash);
  while (!parent.empty() && parent.back() == '/') parent.remove_suffix(1);
  // Example: "/a//b/" trims to "/a//b", which gives name "b" and parent "/a" once the doubled
  // slash is trimmed; "/b" leaves an empty parent, which becomes the root.
  out.parent = parent.empty() ? Path("/") : Path(std::string(parent));
  return out;
}

}  // namespace vp::os
