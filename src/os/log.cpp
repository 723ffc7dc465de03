#include "vp/os/log.hpp"

#include <glib.h>

#include <string>

namespace vp::os::log {

void debug(std::string_view message) {
  static const std::string domain(kDomain);
  const std::string text(message);
  g_log(domain.c_str(), G_LOG_LEVEL_DEBUG, "%s", text.c_str());
}

void ignored(std::string_view what, std::string_view why) {
  std::string text = "ignored: ";
  text += what;
  text += ": ";
  text += why;
  debug(text);
}

void ignored(std::string_view what, const Error& error) { ignored(what, error.text); }

}  // namespace vp::os::log
