/*
 * Tests the host configuration the shell is built from: the content security policy in its
 * directive order, the product facts, the settings of its one main window, the updater settings
 * and the address checker. It then builds the host context, which bundles that configuration with
 * the permission table, package facts, an asset server and a default window icon. The icon comes
 * from a decoder the test can pass in, which lets a test see the bytes it is handed and control
 * whether an icon results. A small libsodium base64 helper unpacks the updater key through its two
 * encoded layers.
 */
#include "vp/main/host_config.hpp"

#include <gtest/gtest.h>
#include <sodium.h>

#include <string>
#include <vector>

namespace {

using namespace vp::main;

// The output buffer is sized to the input length, which is always enough because decoding shrinks
// the text. Any decode failure returns an empty string. The standard padded alphabet is used and
// no characters are ignored, so a stray newline makes the decode fail.
std::string base64_decode(const std::string& text) {
  std::string out(text.size(), '\0');
  std::size_t length = 0;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr,
                        &length, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0) {
    return {};
  }
  out.resize(length);
  return out;
}

class NoAssets final : public vp::shell::AssetServer {
 public:
  // Answers every path with a default response. The tests check only that the context keeps this
  // server's address.
  vp::shell::AssetResponse serve(std::string_view) const override { return {}; }
};

TEST(HostConfiguration, ContentSecurityPolicyInItsDirectiveOrder) {
  EXPECT_EQ(host_configuration().content_security_policy,
            "default-src 'self' ipc: ipc://localhost; img-src 'self' blob: data:; style-src 'self' 'unsafe-inline'; "
            "script-src 'self'; connect-src 'self' ipc: ipc://localhost");
}

TEST(HostConfiguration, ProductFactsFollowTheBuild) {
  const auto config = host_configuration();
  EXPECT_EQ(config.product_name, "Velloran Planner");
  EXPECT_EQ(config.version, VP_PROJECT_VERSION);  // the version lives in one place: the CMake project
  EXPECT_EQ(config.identifier, "com.marvossen.velloranplanner");
  EXPECT_EQ(config.icons, (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                                                    "icons/icon.icns", "icons/icon.ico"}));
  EXPECT_EQ(config.dev_url, "http://localhost:1420");
  EXPECT_TRUE(check_url(config.dev_url));
  EXPECT_EQ(config.frontend_dist, "../dist");
  // The only plugin is the updater, and its settings are exactly `update_settings()`.
  ASSERT_EQ(config.plugins.size(), 1u);
  EXPECT_EQ(config.plugins.at("updater"), update_settings());
}

TEST(HostConfiguration, MainWindowSettings) {
  const auto config = host_configuration();
  ASSERT_EQ(config.windows.size(), 1u);
  const auto& w = config.windows.front();
  EXPECT_EQ(w.label, "main");
  EXPECT_TRUE(w.create);
  EXPECT_EQ(w.url, "index.html");
  EXPECT_FALSE(w.drag_drop_enabled);
  EXPECT_TRUE(w.center);
  EXPECT_EQ(w.width, 1440);
  EXPECT_EQ(w.height, 900);
  EXPECT_EQ(w.min_width, 1200);
  EXPECT_EQ(w.min_height, 720);
  EXPECT_FALSE(w.max_width || w.max_height);
  EXPECT_TRUE(w.resizable && w.maximizable && w.minimizable && w.closable);
  EXPECT_EQ(w.title, "Velloran Planner");
  EXPECT_FALSE(w.fullscreen || w.transparent || w.maximized || w.always_on_bottom || w.always_on_top);
  EXPECT_TRUE(w.focus && w.focusable && w.decorations && w.shadow);
  // The window starts hidden. In the dispatch tests it is shown when the page sends
  // `startup_ready`.
  EXPECT_FALSE(w.visible);
  EXPECT_FALSE(w.incognito);
  ASSERT_TRUE(w.background_color);
  EXPECT_EQ(w.background_color->r, 25);
  EXPECT_EQ(w.background_color->g, 26);
  EXPECT_EQ(w.background_color->b, 31);
  EXPECT_EQ(w.background_color->a, 255);
  EXPECT_FALSE(w.general_autofill_enabled);
}

TEST(HostConfiguration, UpdateSettingsCarryAnEndpointAndARealMinisignKey) {
  const auto settings = update_settings();
  std::vector<std::string> keys;
  for (const auto& [key, value] : settings.items()) keys.push_back(key);
  // Pins both the exact set of top-level keys and the order in which iteration yields them.
  EXPECT_EQ(keys, (std::vector<std::string>{"endpoints", "pubkey", "windows"}));
  ASSERT_EQ(settings["endpoints"].size(), 1u);
  const auto endpoint = settings["endpoints"][0].get<std::string>();
  EXPECT_TRUE(endpoint.ends_with("/updates/latest.json")) << endpoint;
  EXPECT_TRUE(check_url(endpoint)) << endpoint;
  EXPECT_EQ(settings["windows"], (vp::shell::Json{{"installMode", "passive"}}));

  const auto pubkey = settings["pubkey"].get<std::string>();
  // The key is a fixed 152 base64 characters. Decoded, it is a text with a comment line, then a
  // line that is itself base64.
  ASSERT_EQ(pubkey.size(), 152u);
  const auto file = base64_decode(pubkey);
  const auto newline = file.find('\n');
  ASSERT_NE(newline, std::string::npos);
  EXPECT_TRUE(file.starts_with("untrusted comment: ")) << file;
  // Takes everything after the first newline, drops one trailing newline and decodes that second
  // layer.
  auto key_line = file.substr(newline + 1);
  if (key_line.ends_with('\n')) key_line.pop_back();
  const auto key = base64_decode(key_line);
  // "Ed", an 8-byte key id and a 32-byte Ed25519 public key
  ASSERT_EQ(key.size(), 42u);
  EXPECT_EQ(key.substr(0, 2), "Ed");
}

TEST(HostConfiguration, ChecksAddresses) {
  for (const char* good : {"http://localhost:1420", "https://a.example/updates/latest.json", "http://[::1]:8080/x",
                           "http://127.0.0.1", "http://h:/"}) {
    EXPECT_TRUE(check_url(good)) << good;
  }
  for (const char* bad : {"localhost:1420", "://x", "http://", "http://:80", "http://h:99999", "http://h:8a",
                          "http://bad host", "http://[::1"}) {
    EXPECT_FALSE(check_url(bad)) << bad;
  }
}

TEST(HostContext, HoldsEverythingTheShellIsBuiltFrom) {
  const NoAssets assets;
  std::size_t decoded_bytes = 0;
  // The decoder records how many bytes it was handed and returns a 1×1 icon. Comparing the count
  // with the built-in PNG's size shows that the whole image was passed through.
  const auto context = build_host_context(assets, [&](std::span<const std::uint8_t> png) {
    decoded_bytes = png.size();
    return std::optional<vp::shell::Icon>(vp::shell::Icon{1, 1, {1, 2, 3, 4}});
  });
  EXPECT_EQ(decoded_bytes, window_icon_png().size());
  EXPECT_TRUE(context.default_window_icon);
  EXPECT_EQ(context.assets, &assets);
  EXPECT_EQ(context.config.windows.size(), 1u);
  // 102 matches the count of granted commands in the permission tests.
  EXPECT_EQ(context.permissions.allowed.size(), 102u);
  EXPECT_EQ(context.package.name, "Velloran Planner");
  EXPECT_EQ(context.package.version.major, 1u);
  EXPECT_EQ(context.package.version.minor, 4u);
  EXPECT_EQ(context.package.version.patch, 0u);
  EXPECT_EQ(context.package.description, "Velloran Planner - desktop planner for Genshin Impact and Honkai: Star Rail");
  EXPECT_EQ(context.package.authors, "marvossen");
  EXPECT_EQ(context.package.package_name, "velloran-planner");
}

TEST(HostContext, AnIconThatCannotBeMadeLeavesNoDefaultIcon) {
  const NoAssets assets;
  // Called with only the assets, or with a decoder that returns nothing, the context has no
  // default icon.
  EXPECT_FALSE(build_host_context(assets).default_window_icon);
  EXPECT_FALSE(build_host_context(assets, [](auto) { return std::optional<vp::shell::Icon>(); }).default_window_icon);
}

TEST(HostContext, TheBuiltInWindowIconIsAPng) {
  const auto png = window_icon_png();
  ASSERT_GT(png.size(), 8u);
  // Bytes 1 to 3 of a PNG signature spell "PNG"; byte 0 is not ASCII.
  EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG");
}

}  // namespace
