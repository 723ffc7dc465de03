// UTF-8 checks and conversions for texts that reach the page.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "vp/os/fs.hpp"

namespace vp::fsops {

[[nodiscard]] bool is_utf8(std::span<const std::uint8_t> bytes);
[[nodiscard]] bool is_utf8(std::string_view text);

// The bytes read as UTF-8; every invalid sequence (a maximal ill-formed subpart) becomes U+FFFD.
[[nodiscard]] std::string utf8_lossy(std::string_view bytes);

// The bytes of a text.
[[nodiscard]] inline std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A path as text for the page and for messages: its bytes, lossily read as UTF-8.
[[nodiscard]] std::string path_text(const os::Path& path);

}  // namespace vp::fsops
