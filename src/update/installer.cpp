/*
 * Checks that a chosen file is a regular file whose name, read as strict UTF-8 and lowered in A-Z
 * only, has the installer's prefix and suffix, then starts it detached with the update switches.
 */
#include "vp/update/installer.hpp"

#include "vp/os/fs.hpp"
#include "vp/os/process.hpp"

namespace vp::update {

namespace {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool valid_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto b0 = static_cast<unsigned char>(text[i]);
    std::size_t need = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    if (b0 < 0x80) {
      ++i;
      continue;
    }
    // C0 and C1 could only start overlong two-byte forms, so lead bytes below C2 are refused.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
      need = 1;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
      need = 2;
      // Only the first continuation byte gets a narrowed range: after E0 it must be A0 or more (no
      // overlong form), after ED at most 9F (no surrogates); F0 and F4 below do the same against
      // overlong forms and values above U+10FFFF.
      if (b0 == 0xE0) lo = 0xA0;
      if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
      need = 3;
      if (b0 == 0xF0) lo = 0x90;
      if (b0 == 0xF4) hi = 0x8F;
    } else {
      return false;
    }
    // A lead byte without room for its continuation bytes fails: "\xC3" alone has need 1, and 0 +
    // 1 >= 1.
    if (i + need >= text.size()) return false;
    for (std::size_t k = 1; k <= need; ++k) {
      const auto b = static_cast<unsigned char>(text[i + k]);
      if (b < (k == 1 ? lo : 0x80) || b > (k == 1 ? hi : 0xBF)) return false;
    }
    i += need + 1;
  }
  return true;
}

}  // namespace

bool installer_name_allowed(std::string_view path) {
  std::string name = os::Path(path).filename().string();
  // A name that is not text counts as no name.
  if (!valid_utf8(name)) name.clear();
  for (char& c : name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return name.starts_with("velloran") && name.ends_with("-setup.exe");
}

std::expected<void, std::string> start_installer(const std::string& path) {
  if (!os::is_regular_file(path) || !installer_name_allowed(path)) {
    return std::unexpected(std::string(kInstallerRefusal));
  }
  if (auto started = os::spawn_detached(path, {"/P", "/R", "/UPDATE"}); !started) {
    return std::unexpected(std::string(kInstallerStartFailed) + started.error().text);
  }
  return {};
}

}  // namespace vp::update
