/*
 * Pure string operations on slash-separated paths that never touch the file system. normalize
 * drops empty and "." segments and lets ".." cancel the name before it. join and resolve both
 * build their result through normalize. dirname and basename first strip trailing slashes with the
 * private helper, and extname works from basename. An empty result is written as ".".
 */
#include "vp/shell/paths.hpp"

#include <utility>
#include <vector>

namespace vp::shell::paths {
namespace {

// A lone "/" survives because of the size check, so "///" becomes "/" while "a//" becomes "a".
std::string_view strip_trailing_separators(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  return path;
}

}  // namespace

bool is_absolute(std::string_view path) { return !path.empty() && path.front() == '/'; }

std::string normalize(std::string_view path) {
  if (path.empty()) return ".";
  const bool absolute = is_absolute(path);
  // The trailing slash is put back at the end, except on the root: "a/b/" stays "a/b/".
  const bool trailing = path.back() == '/';
  std::vector<std::string_view> kept;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view piece = path.substr(start, end - start);
    start = end + 1;
    if (piece.empty() || piece == ".") continue;
    if (piece == "..") {
      // ".." cancels only a real name. For a relative path, stacked ".." are kept: "a/../../b"
      // gives "../b", while "/.." gives "/".
      if (!kept.empty() && kept.back() != "..") {
        kept.pop_back();
      } else if (!absolute) {
        kept.push_back(piece);  // a relative path may climb above where it starts
      }
      continue;
    }
    kept.push_back(piece);
  }
  std::string out = absolute ? "/" : "";
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (i != 0) out += '/';
    out += kept[i];
  }
  // "a/.." gives ".", and "a/../" gives "./".
  if (out.empty()) out = ".";
  if (trailing && out != "/") out += '/';
  return out;
}

// Empty pieces add no separator. An absolute piece in the middle does not restart the path: {"a",
// "/b"} joins to "a//b", which normalizes to "a/b".
std::string join(std::span<const std::string> pieces) {
  std::string joined;
  for (const auto& piece : pieces) {
    if (piece.empty()) continue;
    if (!joined.empty()) joined += '/';
    joined += piece;
  }
  return normalize(joined);
}

// "/a/b/" gives "/a", "/a" and "/" give "/", and "a" gives ".".
std::string dirname(std::string_view path) {
  if (path.empty()) return ".";
  path = strip_trailing_separators(path);
  const auto slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  std::string_view parent = strip_trailing_separators(path.substr(0, slash));
  if (parent.empty()) return "/";
  return std::string(parent);
}

std::string basename(std::string_view path, std::string_view suffix) {
  path = strip_trailing_separators(path);
  if (path == "/") return "";
  const auto slash = path.rfind('/');
  std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // The suffix is removed only from a longer name: basename("x.txt", ".txt") is "x", but ".txt"
  // stays ".txt".
  if (!suffix.empty() && base.size() > suffix.size() && base.ends_with(suffix)) base.remove_suffix(suffix.size());
  return std::string(base);
}

std::string extname(std::string_view path) {
  const std::string base = basename(path);
  const auto dot = base.rfind('.');
  // A leading dot names a hidden file, not an extension.
  if (dot == std::string::npos || dot == 0) return "";
  // Only the last dot counts: "a.tar.gz" gives ".gz".
  return base.substr(dot);
}

// The walk goes right to left and stops at the first absolute piece, and base is used only when
// there is none. For base "/w" and {"a", "/b", "c"} the result is "/b/c". The trailing slash is
// stripped, but "/" stays.
std::string resolve(std::string_view base, std::span<const std::string> pieces) {
  std::vector<std::string> used;
  bool absolute = false;
  for (auto it = pieces.rbegin(); it != pieces.rend() && !absolute; ++it) {
    if (it->empty()) continue;
    used.insert(used.begin(), *it);
    absolute = is_absolute(*it);
  }
  if (!absolute) used.insert(used.begin(), std::string(base));
  return std::string(strip_trailing_separators(join(used)));
}

}  // namespace vp::shell::paths
