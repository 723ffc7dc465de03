// The window's size and place on its monitor, and the pace at which a page whose web process keeps dying
// loads again.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "vp/shell/reload_backoff.hpp"
#include "vp/shell/window_fit.hpp"

using namespace vp::shell;
using namespace std::chrono_literals;

// Each expected WindowFit holds three things: the outer rectangle, frame included, in the work
// area's coordinates; then the window's own size; then its minimum. Unframed, 1440 x 900 on 1920 x
// 1080 sits at (240, 90). On 1280 x 1024 only the width shrinks, and 900 high centres at 62. A 0 x
// 0 area places the asked size at the origin.
TEST(WindowFit, TheAskedSizeWhereItFitsWithItsFrameElseTheLargestThatFitsCentredOnTheWorkArea) {
  const Size wanted{1440, 900};
  const Size least{1200, 720};
  const Extents none{};
  // This frame adds 2 to the width and 25 to the height. So 1442 x 925 centred on 1920 x 1080
  // lands at (239, 77), with the odd 155 rounded down. Under a panel 736 high it leaves the window
  // 711, below the 720 minimum, which then drops to 711.
  const Extents openbox{.left = 1, .right = 1, .top = 20, .bottom = 5};
  struct Case {
    const char* what;
    Rect work_area;
    Extents frame;
    WindowFit fit;
  };
  const Case cases[] = {
      {"room enough", {0, 0, 1920, 1080}, none, {{240, 90, 1440, 900}, wanted, least}},
      {"exactly enough", {0, 0, 1440, 900}, none, {{0, 0, 1440, 900}, wanted, least}},
      {"a small laptop", {0, 0, 1366, 768}, none, {{0, 0, 1366, 768}, {1366, 768}, least}},
      {"too narrow only", {0, 0, 1280, 1024}, none, {{0, 62, 1280, 900}, {1280, 900}, least}},
      {"smaller than the minimum", {0, 0, 1024, 600}, none, {{0, 0, 1024, 600}, {1024, 600}, Size{1024, 600}}},
      {"scale 2 on 1920 x 1080", {0, 0, 960, 540}, none, {{0, 0, 960, 540}, {960, 540}, Size{960, 540}}},
      {"a panel on top, a second monitor",
       {1920, 32, 1366, 736},
       none,
       {{1920, 32, 1366, 736}, {1366, 736}, Size{1200, 720}}},
      {"a monitor that reports no area", {0, 0, 0, 0}, none, {{0, 0, 1440, 900}, wanted, least}},
      // The frame is centred as a whole, and the window inside it keeps the size asked for where both fit.
      {"room enough, framed", {0, 0, 1920, 1080}, openbox, {{239, 77, 1442, 925}, wanted, least}},
      {"exactly enough, framed", {0, 0, 1442, 925}, openbox, {{0, 0, 1442, 925}, wanted, least}},
      {"one pixel short, framed", {0, 0, 1441, 924}, openbox, {{0, 0, 1441, 924}, {1439, 899}, least}},
      {"a small laptop, framed", {0, 0, 1366, 768}, openbox, {{0, 0, 1366, 768}, {1364, 743}, least}},
      {"a panel on top leaves less than the minimum with the title bar",
       {0, 32, 1366, 736},
       openbox,
       {{0, 32, 1366, 736}, {1364, 711}, Size{1200, 711}}},
      {"scale 2 on 1920 x 1080, framed",
       {0, 0, 960, 540},
       {.left = 1, .right = 1, .top = 10, .bottom = 3},
       {{0, 0, 960, 540}, {958, 527}, Size{958, 527}}},
      {"a lopsided frame on a second monitor",
       {1920, 40, 1920, 1040},
       {.left = 30, .right = 0, .top = 0, .bottom = 10},
       {{2145, 105, 1470, 910}, wanted, least}},
      {"a frame that leaves no room", {0, 0, 40, 30}, {30, 30, 30, 30}, {{-10, -15, 61, 61}, {1, 1}, Size{1, 1}}},
      {"a monitor that reports no area, framed", {0, 0, 0, 0}, openbox, {{0, 0, 1442, 925}, wanted, least}},
  };
  // Offsets start at the area's origin: 1920 + (1920 - 1470) / 2 = 2145. Where the frame fills the
  // area, the window keeps 1 x 1 and the 61 x 61 frame starts at (-10, -15).
  for (const auto& c : cases) EXPECT_EQ(fit_window(wanted, least, c.work_area, c.frame), c.fit) << c.what;
  // Without a minimum there is none to shrink; a minimum of one side leaves the other at 0.
  EXPECT_EQ(fit_window(wanted, std::nullopt, {0, 0, 800, 600}, openbox),
            (WindowFit{{0, 0, 800, 600}, {798, 575}, std::nullopt}));
  EXPECT_EQ(fit_window(wanted, Size{0, 720}, {0, 32, 1366, 736}, openbox).minimum, (Size{0, 711}));
}

TEST(ReloadBackoff, AtOnceThenEverLaterWhileThePageKeepsDyingAndAfreshOnceItHasRunAWhile) {
  ReloadBackoff backoff;
  // Time is passed in by hand, so the test never sleeps.
  auto now = ReloadBackoff::Clock::time_point{} + 1h;
  std::vector<std::chrono::milliseconds> waits;
  for (int crash = 0; crash < 9; ++crash) {
    waits.push_back(backoff.after_crash(now));
    now += waits.back() + 2s;  // it dies again soon after each load
  }
  // Each quick death doubles the wait from 1 s, capped at 30 s; the first crash reloads at once.
  EXPECT_EQ(waits, (std::vector<std::chrono::milliseconds>{0s, 1s, 2s, 4s, 8s, 16s, 30s, 30s, 30s}));
  // A quiet spell of kSettled starts the count over, and a death one second after that reload
  // waits 1 s again.
  now += ReloadBackoff::kSettled;
  EXPECT_EQ(backoff.after_crash(now), 0s);
  EXPECT_EQ(backoff.after_crash(now + 1s), 1s);
}
