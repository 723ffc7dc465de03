// The page's side of the command channel: the bridge script and the addresses it uses.
#pragma once

#include <string_view>

namespace vp::shell {

inline constexpr std::string_view kAssetScheme = "vp";     // the built-in page: vp://localhost/
inline constexpr std::string_view kChannelScheme = "ipc";  // the command channel: ipc://localhost/<command>
inline constexpr std::string_view kHost = "localhost";
inline constexpr std::string_view kAssetOrigin = "vp://localhost";
// The bridge announces the length of every body it sends, so that the host can size its buffer once.
inline constexpr std::string_view kBodyLengthHeader = "x-body-length";

// Defines window.__VP_BRIDGE__; added to every page at document start, before the page's own scripts.
[[nodiscard]] std::string_view bridge_script();

}  // namespace vp::shell
