// The Linux forms of what the platform layer (src/os) leaves to the desktop: the log goes to GLib's message
// log under the program's domain, shown when G_MESSAGES_DEBUG names the domain (or "all"); the file manager
// is asked over D-Bus.
#pragma once

#include <string_view>

namespace vp::shell {

inline constexpr std::string_view kLogDomain = "velloran-planner";

// Installs both; the first thing a program does, so that no message is lost.
void use_linux_platform();

// The log's sink: one debug message of the program's domain.
void log_to_glib(std::string_view message);

}  // namespace vp::shell
