// What the update facility works with: the "updater" settings of the host configuration.
#pragma once

#include <expected>
#include <string>
#include <vector>

#include "vp/shell/context.hpp"

namespace vp::update {

struct Settings {
  std::vector<std::string> endpoints;  // release manifests, tried in order
  std::string pubkey;                  // base64 text of a minisign public-key file
  std::string ca_file;                 // empty: the system's certificate store
  bool allow_plain_http = false;
};

// From the configuration's "updater" entry. A test build also takes VP_UPDATE_ENDPOINT,
// VP_UPDATE_PUBKEY, VP_UPDATE_CA_FILE and VP_UPDATE_ALLOW_HTTP=1 from the environment.
[[nodiscard]] std::expected<Settings, std::string> read_settings(const shell::Config& config);

}  // namespace vp::update
