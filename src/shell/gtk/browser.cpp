/*
 * Asks GTK to show the address over the parent window and only logs a failure to start any
 * browser.
 */
#include "browser.hpp"

#include "vp/os/log.hpp"
#include "vp/shell/glib.hpp"

namespace vp::shell {

void open_in_browser(GtkWindow* parent, const char* uri) {
  glib::ErrorSlot error;
  if (!gtk_show_uri_on_window(parent, uri, GDK_CURRENT_TIME, error.out())) {
    os::log::ignored("open a link in the system's browser", error.message("no browser could be started"));
  }
}

}  // namespace vp::shell
