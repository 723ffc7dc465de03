// The page build as compiled into the executable.
#pragma once

#include "vp/main/assets.hpp"

namespace vp::main {

// Generated from the page build by vp-assetgen.
[[nodiscard]] AssetTable page_asset_table();

// The built-in asset origin: the table served under the host's content security policy. Static for the
// life of the process.
[[nodiscard]] const shell::AssetServer& page_asset_server();

}  // namespace vp::main
