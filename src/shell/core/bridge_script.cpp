#include <string>

#include "embedded.hpp"
#include "vp/shell/bridge.hpp"
#include "vp/shell/json.hpp"

namespace vp::shell {
namespace {

// The name that bridge.js passes, on its last line, where the host puts the object of its values.
constexpr std::string_view kHostValues = "VP_BRIDGE_HOST";

}  // namespace

std::string bridge_script(std::string_view channel_key) {
  const Json host = {
      {"channel", std::string(kChannelScheme) + "://" + std::string(kHost) + "/"},
      {"keyHeader", std::string(kChannelKeyHeader)},
      {"lengthHeader", std::string(kBodyLengthHeader)},
      {"key", std::string(channel_key)},
  };
  std::string script(embedded::bridge_js());
  script.replace(script.rfind(kHostValues), kHostValues.size(), dump_json(host, true));
  return script;
}

}  // namespace vp::shell
