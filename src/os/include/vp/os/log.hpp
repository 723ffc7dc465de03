// The program's log: quiet by default. A failure that the program goes on after by design is noted here,
// so that it leaves a trace for whoever looks. The messages go to the sink the desktop layer installs at
// start-up (on Linux GLib's message log, see vp/shell/linux_platform.hpp); until then they go nowhere.
#pragma once

#include <string_view>

#include "vp/os/error.hpp"

namespace vp::os::log {

// Takes one debug message; called from any thread.
using Sink = void (*)(std::string_view message);
void set_sink(Sink sink);

void debug(std::string_view message);

// A failure the program deliberately goes on after: what it was doing, and why that failed.
void ignored(std::string_view what, std::string_view why);
void ignored(std::string_view what, const Error& error);

}  // namespace vp::os::log
