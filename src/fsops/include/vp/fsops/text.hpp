// Bytes of texts, and paths as texts for the page.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "vp/os/fs.hpp"

namespace vp::fsops {

// The bytes of a text.
[[nodiscard]] inline std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A path as text for the page and for messages: its bytes, lossily read as UTF-8.
[[nodiscard]] std::string path_text(const os::Path& path);

}  // namespace vp::fsops
