/*
 * Reads the updater's settings from the shell config's "updater" plugin object: an "endpoints"
 * array of strings and a "pubkey" string, each required and type-checked. In test builds, nonempty
 * environment variables can then replace the endpoint list with a single address, or set the
 * public key, the CA file or the plain-HTTP switch.
 */
#include "vp/update/settings.hpp"

#include <cstdlib>

namespace vp::update {
namespace {

#ifdef VP_TEST_BUILD
void apply_test_overrides(Settings& settings) {
  auto value = [](const char* name) -> const char* {
    const char* v = std::getenv(name);
    // An unset or empty variable counts as absent and leaves the configured value in place.
    return v != nullptr && *v != '\0' ? v : nullptr;
  };
  if (const char* v = value("VP_UPDATE_ENDPOINT")) settings.endpoints = {v};
  if (const char* v = value("VP_UPDATE_PUBKEY")) settings.pubkey = v;
  if (const char* v = value("VP_UPDATE_CA_FILE")) settings.ca_file = v;
  // Only exactly "1" allows plain HTTP; any other nonempty value turns it off.
  if (const char* v = value("VP_UPDATE_ALLOW_HTTP")) settings.allow_plain_http = std::string_view(v) == "1";
}
#endif

}  // namespace

std::expected<Settings, std::string> read_settings(const shell::Config& config) {
  const std::string bad = "the update settings are missing or malformed";
  auto it = config.plugins.find("updater");
  if (it == config.plugins.end() || !it->second.is_object()) return std::unexpected(bad);
  const shell::Json& json = it->second;
  Settings settings;
  auto endpoints = json.find("endpoints");
  if (endpoints == json.end() || !endpoints->is_array()) return std::unexpected(bad);
  for (const auto& endpoint : *endpoints) {
    // A single non-string entry rejects the whole settings.
    if (!endpoint.is_string()) return std::unexpected(bad);
    settings.endpoints.push_back(endpoint.get<std::string>());
  }
  auto pubkey = json.find("pubkey");
  if (pubkey == json.end() || !pubkey->is_string()) return std::unexpected(bad);
  settings.pubkey = pubkey->get<std::string>();
#ifdef VP_TEST_BUILD
  apply_test_overrides(settings);
#endif
  // Checked after the overrides, so an empty array in the config passes the type checks but fails
  // here unless a test override supplies an address.
  if (settings.endpoints.empty()) return std::unexpected(std::string("no update address is configured"));
  return settings;
}

}  // namespace vp::update
