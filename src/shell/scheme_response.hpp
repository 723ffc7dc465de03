// Answering a request of one of the shell's custom schemes: private to the shell.
#pragma once

#include <webkit2/webkit2.h>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vp/shell/ipc.hpp"

namespace vp::shell {

struct SchemeResponse {
  int status = 200;
  std::string content_type;
  Bytes body;
  std::vector<std::pair<std::string, std::string>> headers;
};

// Main thread. Finishes the request with the response; takes the body without copying it.
void finish_scheme_request(WebKitURISchemeRequest* request, SchemeResponse response);

// Reads a request body to its end, into a buffer sized once when its length was announced. Any thread, as
// long as nothing else reads the stream meanwhile; no stream is an empty body.
[[nodiscard]] std::expected<Bytes, std::string> read_request_body(GInputStream* body,
                                                                  std::optional<std::uint64_t> announced);

}  // namespace vp::shell
