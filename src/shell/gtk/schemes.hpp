// Handlers of the shell's two custom schemes: private to the shell. Main thread.
#pragma once

#include <webkit2/webkit2.h>

namespace vp::shell {

class GtkApp;

void handle_asset_request(GtkApp& app, WebKitURISchemeRequest* request);
void handle_channel_request(GtkApp& app, WebKitURISchemeRequest* request);

}  // namespace vp::shell
