// Asks the user what to do when the page has not reported ready within 20 seconds.
#pragma once

#include <chrono>

#include "vp/main/startup.hpp"
#include "vp/shell/app.hpp"

namespace vp::main {

struct WatchdogTiming {
  std::chrono::milliseconds interval{100};
  int checks_per_period = 200;
};

inline constexpr const char* kWatchdogTitle = "Velloran Planner startup";
inline constexpr const char* kWatchdogText =
    "The interface has not finished starting. OK keeps waiting; Cancel closes this launch. Your workspace is "
    "not reset or replaced.";

// Runs on a thread of its own until the page is ready, the main window is gone, or the user ends the
// launch (exit code 1).
void startup_watchdog(const shell::AppHandle& app, const Startup& startup, WatchdogTiming timing = {});

}  // namespace vp::main
