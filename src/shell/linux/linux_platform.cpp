/*
 * Points the platform layer's log sink at GLib's message log and its file-manager request at the
 * D-Bus one.
 */
#include "vp/shell/linux_platform.hpp"

#include <glib.h>

#include <string>

#include "vp/os/file_manager.hpp"
#include "vp/os/log.hpp"
#include "vp/shell/file_manager.hpp"

namespace vp::shell {

void log_to_glib(std::string_view message) {
  // Built once, because g_log needs a null-terminated domain and a string_view does not promise
  // one.
  static const std::string domain(kLogDomain);
  const std::string text(message);
  // Passed through "%s" so that a percent sign in the message is not read as a format.
  g_log(domain.c_str(), G_LOG_LEVEL_DEBUG, "%s", text.c_str());
}

void use_linux_platform() {
  os::log::set_sink(&log_to_glib);
  os::set_file_manager(&ask_file_manager);
}

}  // namespace vp::shell
