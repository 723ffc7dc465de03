#include "vp/fsops/paths.hpp"

#include <cstdint>
#include <string>

namespace vp::fsops {
namespace {

bool is_unicode_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// True when the text holds nothing but Unicode white space. Bytes that are not UTF-8 count as content.
bool is_blank(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<std::uint8_t>(text[i]);
    std::size_t len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || i + len > text.size()) return false;
    char32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (std::size_t k = 1; k < len; ++k) {
      const auto cont = static_cast<std::uint8_t>(text[i + k]);
      if ((cont & 0xC0) != 0x80) return false;
      c = (c << 6) | (cont & 0x3F);
    }
    if (!is_unicode_white_space(c)) return false;
    i += len;
  }
  return true;
}

bool is_unsafe_piece(std::string_view piece) {
  return piece.empty() || piece == "." || piece == ".." || piece.find_first_of("\\:") != std::string_view::npos;
}

}  // namespace

Outcome<void> require_workspace_folder(std::string_view root) {
  if (os::is_directory(os::Path(std::string(root)))) return {};
  return std::unexpected(coded_error(Code::UNAVAILABLE, "workspace folder is not available: " + std::string(root)));
}

Outcome<os::Path> resolve_workspace_path(std::string_view root, std::string_view rel) {
  if (is_blank(root)) return std::unexpected(coded_error(Code::INVALID_PATH, "empty workspace path"));
  std::string result(root);
  if (rel.empty()) return os::Path(std::move(result));
  std::string_view rest = rel;
  for (;;) {
    const auto slash = rest.find('/');
    const std::string_view piece = rest.substr(0, slash);
    if (is_unsafe_piece(piece)) {
      return std::unexpected(coded_error(Code::INVALID_PATH, "unsafe relative path: " + std::string(rel)));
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
