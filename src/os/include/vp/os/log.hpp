// The program's log: GLib's message log under the domain "velloran-planner". It is quiet by default; its
// messages show when G_MESSAGES_DEBUG names the domain (or "all"). A failure that the program goes on
// after by design is noted here, so that it leaves a trace for whoever looks.
#pragma once

#include <string_view>

#include "vp/os/error.hpp"

namespace vp::os::log {

inline constexpr std::string_view kDomain = "velloran-planner";

void debug(std::string_view message);

// A failure the program deliberately goes on after: what it was doing, and why that failed.
void ignored(std::string_view what, std::string_view why);
void ignored(std::string_view what, const Error& error);

}  // namespace vp::os::log
