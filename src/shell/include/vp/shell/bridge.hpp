// The page's side of the command channel: the bridge script and the addresses it uses.
#pragma once

#include <string>
#include <string_view>

namespace vp::shell {

inline constexpr std::string_view kAssetScheme = "vp";     // the built-in page: vp://localhost/
inline constexpr std::string_view kChannelScheme = "ipc";  // the command channel: ipc://localhost/<command>
inline constexpr std::string_view kHost = "localhost";
inline constexpr std::string_view kAssetOrigin = "vp://localhost";
// The bridge announces the length of every body it sends, so that the host can size its buffer once.
inline constexpr std::string_view kBodyLengthHeader = "x-body-length";

// Every request of the bridge carries the channel's key in this header. The key is a secret of the process
// that only the bridge script holds, out of reach of the page's own scripts, and the bridge sends nothing
// but bytes it has checked itself: so a request with the right key never carries a body WebKit cannot hand
// over (a Blob's), and the channel reads the body of no other request.
inline constexpr std::string_view kChannelKeyHeader = "x-channel-key";

// Defines window.__VP_BRIDGE__ with the channel's key in it; added to every page at document start, before
// the page's own scripts.
[[nodiscard]] std::string bridge_script(std::string_view channel_key);

}  // namespace vp::shell
