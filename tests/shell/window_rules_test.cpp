// The window's size and place on its monitor, and the pace at which a page whose web process keeps dying
// loads again.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "vp/shell/reload_backoff.hpp"
#include "vp/shell/window_fit.hpp"

using namespace vp::shell;
using namespace std::chrono_literals;

TEST(WindowFit, TheAskedSizeWhereItFitsElseTheLargestThatFitsCentredOnTheWorkArea) {
  const Size wanted{1440, 900};
  const Size least{1200, 720};
  struct Case {
    const char* what;
    Rect work_area;
    WindowFit fit;
  };
  const Case cases[] = {
      {"room enough", {0, 0, 1920, 1080}, {{240, 90, 1440, 900}, least}},
      {"exactly enough", {0, 0, 1440, 900}, {{0, 0, 1440, 900}, least}},
      {"a small laptop", {0, 0, 1366, 768}, {{0, 0, 1366, 768}, least}},
      {"too narrow only", {0, 0, 1280, 1024}, {{0, 62, 1280, 900}, least}},
      {"smaller than the minimum", {0, 0, 1024, 600}, {{0, 0, 1024, 600}, Size{1024, 600}}},
      {"scale 2 on 1920 x 1080", {0, 0, 960, 540}, {{0, 0, 960, 540}, Size{960, 540}}},
      {"a panel on top, a second monitor", {1920, 32, 1366, 736}, {{1920, 32, 1366, 736}, Size{1200, 720}}},
      {"a monitor that reports no area", {0, 0, 0, 0}, {{0, 0, 1440, 900}, least}},
  };
  for (const auto& c : cases) EXPECT_EQ(fit_window(wanted, least, c.work_area), c.fit) << c.what;
  EXPECT_EQ(fit_window(wanted, std::nullopt, {0, 0, 800, 600}), (WindowFit{{0, 0, 800, 600}, std::nullopt}));
}

TEST(ReloadBackoff, AtOnceThenEverLaterWhileThePageKeepsDyingAndAfreshOnceItHasRunAWhile) {
  ReloadBackoff backoff;
  auto now = ReloadBackoff::Clock::time_point{} + 1h;
  std::vector<std::chrono::milliseconds> waits;
  for (int crash = 0; crash < 9; ++crash) {
    waits.push_back(backoff.after_crash(now));
    now += waits.back() + 2s;  // it dies again soon after each load
  }
  EXPECT_EQ(waits, (std::vector<std::chrono::milliseconds>{0s, 1s, 2s, 4s, 8s, 16s, 30s, 30s, 30s}));
  now += ReloadBackoff::kSettled;
  EXPECT_EQ(backoff.after_crash(now), 0s);
  EXPECT_EQ(backoff.after_crash(now + 1s), 1s);
}
