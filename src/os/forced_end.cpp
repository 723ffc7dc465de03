/*
 * Keeps the signal that forced the end in a lock-free atomic that a signal handler may write;
 * force_end_on_signals installs a handler for SIGTERM, SIGINT and SIGHUP that calls force_end.
 */
#include "vp/os/forced_end.hpp"

#include <signal.h>

#include <atomic>

namespace vp::os {
namespace {

std::atomic<int> forced_by{0};
static_assert(std::atomic<int>::is_always_lock_free, "read and written in a signal handler");

}  // namespace

void force_end(int signal) {
  int none = 0;
  // The exchange succeeds only while the value is 0, so a later signal never replaces the first.
  forced_by.compare_exchange_strong(none, signal);
}

int forced_end_signal() { return forced_by.load(); }

void force_end_on_signals() {
  struct sigaction action {};
  action.sa_handler = [](int signal) { force_end(signal); };
  ::sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

}  // namespace vp::os
