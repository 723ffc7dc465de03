#include "vp/main/watchdog.hpp"

#include <thread>

namespace vp::main {

void startup_watchdog(const shell::AppHandle& app, const Startup& startup, WatchdogTiming timing) {
  for (;;) {
    // The state is read only after each sleep, never before the first.
    for (int check = 0; check < timing.checks_per_period; ++check) {
      std::this_thread::sleep_for(timing.interval);
      if (startup.page_ready()) return;
    }
    // Only the window's existence counts; without it there is nobody to ask.
    if (!main_window(app)) return;

    const bool keep_waiting = app->message_box_blocking(shell::MessageBox{
        .title = kWatchdogTitle, .text = kWatchdogText, .kind = shell::MessageKind::info, .ok_cancel = true});

    // An answer given after the page became ready is ignored.
    if (startup.page_ready()) return;
    if (!keep_waiting) {
      app->exit(1);
      return;
    }
  }
}

}  // namespace vp::main
