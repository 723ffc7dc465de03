// Turning a Windows icon's bitmaps into the window icon. Pure, so that a Windows backend only has to read
// the bitmaps (LoadImageW, GetIconInfo, GetDIBits) and hand them here.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "vp/shell/context.hpp"

namespace vp::main {

struct IconSize {
  int width = 0, height = 0;
};

// The size to load the icon at from the system's reported icon size: a side below 1 becomes 32.
[[nodiscard]] IconSize window_icon_size(int reported_width, int reported_height);

// color: the colour bitmap, 32-bit, top-down, blue-green-red-alpha. mask: the mask bitmap read the same
// way (may be empty). When every alpha byte of color is 0, each pixel's alpha comes from the mask: 255
// where the mask pixel's first byte is 0, else 0, for as many pixels as both hold. Nothing when color
// holds fewer than width × height pixels (fewer lines read than the height).
[[nodiscard]] std::optional<shell::Icon> icon_from_bgra(std::uint32_t width, std::uint32_t height,
                                                        std::span<const std::uint8_t> color,
                                                        std::span<const std::uint8_t> mask);

}  // namespace vp::main
