// The relative-path rules of the workspace commands. Whatever the root and the relative path, a
// resolved path is the root followed by the relative path's pieces, none of which is empty, "." or ".."
// or holds "\" or ":", so it never leaves the root; a refusal is one of the two texts of the rules.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "vp/fsops/paths.hpp"

namespace {

using namespace vp::fsops;

void check(bool ok) {
  if (!ok) std::abort();
}

bool ascii_blank(std::string_view text) { return text.find_first_not_of(" \t\n\v\f\r") == std::string_view::npos; }

bool has_visible_ascii(std::string_view text) {
  for (const char c : text) {
    if (c > 0x20 && c < 0x7F) return true;
  }
  return false;
}

// Pieces between "/" that could lead out of a folder or name something else than a child.
bool has_unsafe_piece(std::string_view rel) {
  for (;;) {
    const auto slash = rel.find('/');
    const auto piece = rel.substr(0, slash);
    if (piece.empty() || piece == "." || piece == ".." || piece.find_first_of("\\:") != std::string_view::npos) {
      return true;
    }
    if (slash == std::string_view::npos) return false;
    rel.remove_prefix(slash + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const std::string root = input.ConsumeRandomLengthString(64);
  const std::string rel = input.ConsumeRemainingBytesAsString();

  const auto resolved = resolve_workspace_path(root, rel);
  const bool empty_root = !resolved && resolved.error() == CodedError{Code::INVALID_PATH, "empty workspace path"};
  // A root of nothing but white space is empty; one with a visible ASCII character never is.
  if (ascii_blank(root)) check(empty_root);
  if (has_visible_ascii(root)) check(!empty_root);
  if (!resolved) {
    if (!empty_root) {
      check(resolved.error() == CodedError{Code::INVALID_PATH, "unsafe relative path: " + rel});
      check(!rel.empty() && has_unsafe_piece(rel));
    }
    return 0;
  }
  const std::string& path = resolved->native();
  check(path.starts_with(root));
  if (rel.empty()) {
    check(path == root);
    return 0;
  }
  check(!has_unsafe_piece(rel));
  const std::string_view tail = std::string_view(path).substr(root.size());
  check(tail == (root.ends_with('/') ? rel : "/" + rel));
  return 0;
}
