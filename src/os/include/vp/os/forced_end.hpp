// The end of the program forced by a second request from the system (SIGTERM, SIGINT or SIGHUP here) while
// it is already ending: from then on the end waits for nothing.
#pragma once

namespace vp::os {

// Notes that the end was forced by that signal; the first one noted is kept. Safe in a signal handler.
void force_end(int signal);

// The signal that forced the end, or 0.
[[nodiscard]] int forced_end_signal();

// From now on SIGTERM, SIGINT and SIGHUP force the end: for the last steps of the process, when no event
// loop watches them any more.
void force_end_on_signals();

}  // namespace vp::os
