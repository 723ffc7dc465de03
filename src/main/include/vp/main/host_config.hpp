// The values the program fixes for the native host, carried inside the executable, and the host context
// the shell is built from.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "vp/shell/context.hpp"
#include "vp/version.hpp"

namespace vp::main {

inline constexpr std::string_view kProductName = "Velloran Planner";
inline constexpr std::string_view kVersion = kProjectVersion;
inline constexpr std::string_view kIdentifier = "com.marvossen.velloranplanner";
inline constexpr std::string_view kMaker = "marvossen";
inline constexpr std::string_view kPackageName = "velloran-planner";
inline constexpr std::string_view kDescription =
    "Velloran Planner - desktop planner for Genshin Impact and Honkai: Star Rail";
inline constexpr std::string_view kContentSecurityPolicy =
    "default-src 'self' ipc: ipc://localhost; img-src 'self' blob: data:; "
    "style-src 'self' 'unsafe-inline'; script-src 'self'; connect-src 'self' ipc: ipc://localhost";
// Only the build and development runs use these; the running program serves its built-in assets.
inline constexpr std::string_view kDevUrl = "http://localhost:1420";
inline constexpr std::string_view kFrontendDist = "../dist";

[[nodiscard]] shell::WindowSettings main_window_settings();

// The value of the plugin setting "updater": endpoints, pubkey, windows (in that order).
[[nodiscard]] shell::Json update_settings();

// The whole configuration: product facts, the main window, the policy, icons, plugin settings, build values.
[[nodiscard]] shell::Config host_configuration();

// scheme "://" host [":" port] [path]: enough to tell a mistyped address from a real one.
[[nodiscard]] std::expected<void, std::string> check_url(std::string_view text);

[[nodiscard]] std::expected<shell::PackageInfo, std::string> package_info();

// The window icon (icons/128x128.png) as built into the executable.
[[nodiscard]] std::span<const std::uint8_t> window_icon_png();

// The window icon is PNG bytes; decoding them needs an image library, which only the shell links
// (shell::decode_png). The caller passes that decoder in; without one there is no default window icon.
using IconDecoder = std::function<std::optional<shell::Icon>(std::span<const std::uint8_t> png)>;

// Builds the host context once, before any window exists. Its inputs are fixed, so it cannot fail in a
// released build; if it did, it writes the reason to the standard error stream and aborts the process.
[[nodiscard]] shell::Context build_host_context(const shell::AssetServer& assets, const IconDecoder& decode_icon = {});

}  // namespace vp::main
