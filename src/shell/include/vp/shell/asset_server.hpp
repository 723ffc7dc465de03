// The built-in asset origin: what the shell asks of the program's page assets. Kept apart from
// context.hpp so that the asset code builds with nothing but the standard library and this header.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "vp/shell/ipc.hpp"

namespace vp::shell {

// A response of the built-in asset origin.
struct AssetResponse {
  int status = 200;
  std::string content_type;
  Bytes body;
  std::optional<std::string> content_security_policy;
};

// Serves the built-in page: request path in, response out. Any thread may call it.
class AssetServer {
 public:
  virtual ~AssetServer() = default;
  [[nodiscard]] virtual AssetResponse serve(std::string_view request_path) const = 0;
};

}  // namespace vp::shell
