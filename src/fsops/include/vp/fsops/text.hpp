// UTF-8 checks and conversions for texts that reach the page.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "vp/encoding/encoding.hpp"
#include "vp/os/fs.hpp"

namespace vp::fsops {

using encoding::is_utf8;
using encoding::percent_decode;
using encoding::utf8_lossy;

// The bytes of a text.
[[nodiscard]] inline std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A path as text for the page and for messages: its bytes, lossily read as UTF-8.
[[nodiscard]] std::string path_text(const os::Path& path);

}  // namespace vp::fsops
