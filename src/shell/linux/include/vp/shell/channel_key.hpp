// The secret of the command channel (see vp/shell/bridge.hpp).
#pragma once

#include <string_view>

namespace vp::shell {

// 32 hexadecimal digits drawn once per process from the system's random source.
[[nodiscard]] std::string_view channel_key();

}  // namespace vp::shell
