/*
 * The first crash of a streak waits nothing, and later ones double from one second up to kLongest.
 * A gap of kSettled or more since the last crash starts a new streak.
 */
#include "vp/shell/reload_backoff.hpp"

#include <algorithm>

namespace vp::shell {

std::chrono::milliseconds ReloadBackoff::after_crash(Clock::time_point now) {
  if (last_ && now - *last_ >= kSettled) streak_ = 0;
  last_ = now;
  ++streak_;
  if (streak_ == 1) return std::chrono::milliseconds{0};
  // streak_ is at least 2 here: a streak of 2 gives 1 s, 3 gives 2 s and 4 gives 4 s.
  const unsigned doublings = std::min(streak_ - 2, 5U);  // 2^5 s already passes the longest wait
  return std::min<std::chrono::milliseconds>(std::chrono::seconds{1U << doublings}, kLongest);
}

}  // namespace vp::shell
