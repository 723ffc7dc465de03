// Decoding the window icon. The program carries its icon as PNG bytes and hands this decoder to the
// host configuration, so that the configuration itself needs no image library or GUI toolkit.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "vp/shell/context.hpp"

namespace vp::shell {

// RGBA pixels of a PNG image (rows top-down, straight alpha), or nothing when the bytes are no image.
[[nodiscard]] std::optional<Icon> decode_png(std::span<const std::uint8_t> png);

}  // namespace vp::shell
