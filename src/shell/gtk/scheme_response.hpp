// Answering a request of one of the shell's custom schemes: private to the shell.
#pragma once

#include <webkit2/webkit2.h>

#include <string>
#include <utility>
#include <vector>

#include "main_thread_ref.hpp"
#include "vp/shell/app.hpp"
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

// Any thread: finishes a held request on the main thread. Nothing happens once the application is gone.
void finish_on_main(App& app, MainThreadRef<WebKitURISchemeRequest> request, SchemeResponse response);

}  // namespace vp::shell
