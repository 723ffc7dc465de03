/*
 * Serves the generated page table under the host's content security policy through one server,
 * built on the first call and kept for the life of the process.
 */
#include "vp/main/page_assets.hpp"

#include <string>

#include "vp/main/host_config.hpp"

namespace vp::main {

const shell::AssetServer& page_asset_server() {
  static const PageAssetServer server(page_asset_table(), std::string(kContentSecurityPolicy));
  return server;
}

}  // namespace vp::main
