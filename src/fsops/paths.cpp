#include "vp/fsops/paths.hpp"

#include <algorithm>
#include <string>

#include "fail.hpp"
#include "vp/encoding/encoding.hpp"

namespace vp::fsops {
namespace {

bool is_unicode_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// True when the text holds nothing but Unicode white space. Bytes that are not UTF-8 count as content.
bool is_blank(std::string_view text) {
  const auto points = encoding::code_points(text);
  return points && std::ranges::all_of(*points, is_unicode_white_space);
}

bool is_unsafe_piece(std::string_view piece) {
  return piece.empty() || piece == "." || piece == ".." || piece.find_first_of("\\:") != std::string_view::npos;
}

}  // namespace

CodedResult<void> require_workspace_folder(std::string_view root) {
  if (os::is_directory(os::Path(std::string(root)))) return {};
  return fail(Code::UNAVAILABLE, "workspace folder is not available: " + std::string(root));
}

CodedResult<os::Path> resolve_workspace_path(std::string_view root, std::string_view rel) {
  if (is_blank(root)) return fail(Code::INVALID_PATH, "empty workspace path");
  std::string result(root);
  if (rel.empty()) return os::Path(std::move(result));
  std::string_view rest = rel;
  for (;;) {
    const auto slash = rest.find('/');
    const std::string_view piece = rest.substr(0, slash);
    if (is_unsafe_piece(piece)) {
      return fail(Code::INVALID_PATH, "unsafe relative path: " + std::string(rel));
    }
    // Only "/" separates here: a root ending in "\" names a folder whose name ends in "\", so a
    // separator is still needed to stay inside it.
    if (result.back() != '/') result += '/';
    result += piece;
    if (slash == std::string_view::npos) break;
    rest = rest.substr(slash + 1);
  }
  return os::Path(std::move(result));
}

}  // namespace vp::fsops
