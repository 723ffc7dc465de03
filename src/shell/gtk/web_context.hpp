// The web context of the application: private to the shell.
#pragma once

#include <webkit2/webkit2.h>

#include <expected>
#include <string>

#include "vp/shell/glib.hpp"

namespace vp::shell {

class GtkApp;

// Main thread. `ephemeral`: nothing of the web views' data is kept on disk.
[[nodiscard]] std::expected<glib::Object<WebKitWebContext>, std::string> create_web_context(GtkApp& app,
                                                                                            bool ephemeral);

}  // namespace vp::shell
