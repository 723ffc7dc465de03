/*
 * Converts BGRA icon pixels into the shell's RGBA icon, taking alpha from a mask when the colour
 * data carries none, and picks a fallback size for icons that report none.
 */
#include "vp/main/icon_convert.hpp"

#include <algorithm>
#include <cstddef>

namespace vp::main {

IconSize window_icon_size(int reported_width, int reported_height) {
  // A zero or negative size falls back to 32, each axis on its own.
  return {reported_width < 1 ? 32 : reported_width, reported_height < 1 ? 32 : reported_height};
}

std::optional<shell::Icon> icon_from_bgra(std::uint32_t width, std::uint32_t height,
                                          std::span<const std::uint8_t> color, std::span<const std::uint8_t> mask) {
  const std::size_t pixels = static_cast<std::size_t>(width) * height;
  // Needs width*height*4 colour bytes; extra bytes are dropped, and a zero size gives no icon.
  if (pixels == 0 || color.size() / 4 < pixels) return std::nullopt;
  shell::Icon icon{width, height, {color.begin(), color.begin() + static_cast<std::ptrdiff_t>(pixels * 4)}};
  auto& px = icon.rgba;

  bool no_alpha = true;
  for (std::size_t i = 0; i < pixels && no_alpha; ++i) no_alpha = px[i * 4 + 3] == 0;
  // Runs only when every alpha byte is zero. A zero mask byte makes the pixel opaque and any other
  // value transparent; pixels past the mask keep alpha 0.
  if (no_alpha) {
    const std::size_t both = std::min(pixels, mask.size() / 4);
    for (std::size_t i = 0; i < both; ++i) px[i * 4 + 3] = mask[i * 4] == 0 ? 255 : 0;
  }
  // Swapping bytes 0 and 2 turns BGRA into RGBA.
  for (std::size_t i = 0; i < pixels; ++i) std::swap(px[i * 4], px[i * 4 + 2]);
  return icon;
}

}  // namespace vp::main
