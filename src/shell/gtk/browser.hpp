// Opening an address in the system's browser: private to the shell.
#pragma once

#include <gtk/gtk.h>

namespace vp::shell {

// Main thread. Hands the address to the system's browser, over `parent` (may be nullptr). The browser
// reports its own troubles; that no browser could be started at all is noted in the log.
void open_in_browser(GtkWindow* parent, const char* uri);

}  // namespace vp::shell
