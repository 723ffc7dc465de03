/*
 * Checks that the host context, built with an asset server that serves nothing, still carries a
 * default window icon that decodes to 128×128 RGBA, and that the PNG decoder gives nothing for bad
 * or empty input.
 */
#include <gtest/gtest.h>

#include "vp/main/host_config.hpp"
#include "vp/shell/png_decode.hpp"

namespace {

class NoAssets final : public vp::shell::AssetServer {
 public:
  vp::shell::AssetResponse serve(std::string_view) const override { return {}; }
};

TEST(WindowIcon, TheBuiltInIconDecodesToRgba) {
  const NoAssets assets;
  const auto context = vp::main::build_host_context(assets, vp::shell::decode_png);
  ASSERT_TRUE(context.default_window_icon);
  const auto& icon = *context.default_window_icon;
  EXPECT_EQ(icon.width, 128u);
  EXPECT_EQ(icon.height, 128u);
  ASSERT_EQ(icon.rgba.size(), 128u * 128u * 4u);
  // the corner lies outside the rounded square: transparent; the centre is the star: opaque
  EXPECT_EQ(icon.rgba[3], 0);
  // Pixel (64, 64) starts at byte (64 × 128 + 64) × 4 = 32,960, and the + 3 picks its alpha byte.
  EXPECT_EQ(icon.rgba[(64 * 128 + 64) * 4 + 3], 255);
}

TEST(WindowIcon, BytesThatAreNoPngDecodeToNothing) {
  const std::uint8_t junk[] = {0x89, 'P', 'N', 'G', 0, 1, 2, 3};
  EXPECT_FALSE(vp::shell::decode_png(junk));
  EXPECT_FALSE(vp::shell::decode_png({}));
}

}  // namespace
