// When to load a page again after its web process died: at once the first time, then ever later while it
// keeps dying, so that a page that crashes as it loads does not reload in a tight loop.
#pragma once

#include <chrono>
#include <optional>

namespace vp::shell {

class ReloadBackoff {
 public:
  using Clock = std::chrono::steady_clock;
  // A page that has run this long since its last crash starts afresh.
  static constexpr std::chrono::seconds kSettled{60};
  static constexpr std::chrono::seconds kLongest{30};

  // The wait before the next load, for a crash at `now`: 0, 1 s, 2 s, 4 s ... at most kLongest.
  [[nodiscard]] std::chrono::milliseconds after_crash(Clock::time_point now);

 private:
  unsigned streak_ = 0;
  std::optional<Clock::time_point> last_;
};

}  // namespace vp::shell
