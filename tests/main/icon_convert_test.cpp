/*
 * Tests the building of an RGBA window icon from a bottom-to-top-free BGRA colour image and an
 * optional mask, and the size picked for a window icon. Blue and red swap in every pixel. When any
 * pixel has nonzero alpha, the mask is ignored. When every alpha is zero, the first byte of each
 * four-byte mask entry decides: 0 gives 255 (opaque), and any other value leaves 0. Pixels past
 * the end of a short mask keep alpha 0. A colour image too short for the width and height gives no
 * icon.
 */
#include "vp/main/icon_convert.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

using vp::main::icon_from_bgra;
using Bytes = std::vector<std::uint8_t>;

// Each side is replaced on its own: a width or height of 0 or less becomes 32, and 1 is kept.
TEST(WindowIconSize, ASideBelowOneBecomes32) {
  struct Case {
    int w, h, want_w, want_h;
  };
  for (const auto c :
       {Case{0, 0, 32, 32}, Case{-1, 48, 32, 48}, Case{48, 0, 48, 32}, Case{1, 1, 1, 1}, Case{64, 64, 64, 64}}) {
    const auto size = vp::main::window_icon_size(c.w, c.h);
    EXPECT_EQ(size.width, c.want_w);
    EXPECT_EQ(size.height, c.want_h);
  }
}

TEST(IconFromBgra, SwapsBlueAndRedAndKeepsAlpha) {
  const Bytes color{1, 2, 3, 4, 10, 20, 30, 0};
  const Bytes mask{255, 255, 255, 255, 0, 0, 0, 0};  // ignored: the colour image has alpha
  const auto icon = icon_from_bgra(2, 1, color, mask);
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->width, 2u);
  EXPECT_EQ(icon->height, 1u);
  EXPECT_EQ(icon->rgba, (Bytes{3, 2, 1, 4, 30, 20, 10, 0}));
}

TEST(IconFromBgra, WithoutAnyAlphaTheMaskDecides) {
  // 2 × 2, every alpha 0; the mask is clear (0) for pixels 0 and 3
  const Bytes color{1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 0};
  // In each four-byte mask entry, only the first byte counts. {0,9,9,9} gives opacity, while
  // {1,0,0,0} leaves the pixel transparent.
  const Bytes mask{0, 9, 9, 9, 255, 0, 0, 0, 1, 0, 0, 0, 0, 255, 255, 255};
  const auto icon = icon_from_bgra(2, 2, color, mask);
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->rgba, (Bytes{3, 2, 1, 255, 6, 5, 4, 0, 9, 8, 7, 0, 12, 11, 10, 255}));
}

TEST(IconFromBgra, AShortMaskCoversOnlyThePixelsItHolds) {
  const Bytes color{1, 2, 3, 0, 4, 5, 6, 0};
  const Bytes mask{0, 0, 0, 0};
  const auto icon = icon_from_bgra(2, 1, color, mask);
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->rgba, (Bytes{3, 2, 1, 255, 6, 5, 4, 0}));
  // no mask at all: the pixels stay as they are, swapped
  EXPECT_EQ(icon_from_bgra(2, 1, color, {})->rgba, (Bytes{3, 2, 1, 0, 6, 5, 4, 0}));
}

// Two by two needs 16 bytes, and 8 is one line short, so no icon. A 0×0 request also gives none.
TEST(IconFromBgra, FewerLinesThanTheHeightMakeNoIcon) {
  const Bytes one_line{1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_FALSE(icon_from_bgra(2, 2, one_line, {}));
  EXPECT_FALSE(icon_from_bgra(0, 0, {}, {}));
}

}  // namespace
