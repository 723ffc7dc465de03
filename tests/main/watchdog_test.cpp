// The start-up watchdog on a short clock, against the fake application, which records its boxes and exit
// requests. The watchdog runs on the test's thread, as in the program on a thread of its own.
#include "vp/main/watchdog.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "support/fake_app.hpp"

using namespace vp;

namespace {

// Five checks of 1 ms each keep every wait in these tests to a few milliseconds.
constexpr main::WatchdogTiming kShort{.interval = std::chrono::milliseconds(1), .checks_per_period = 5};

class Watchdog : public ::testing::Test {
 protected:
  main::Startup startup_;
  // Each test gets a fresh application with a main window and no boxes or exits recorded.
  std::shared_ptr<test::FakeApp> app_ = test::FakeApp::create();
};

}  // namespace

// A page already marked ready ends the watchdog without a box or an exit.
TEST_F(Watchdog, AReadyPageIsNeverAsked) {
  startup_.mark_page_ready();
  main::startup_watchdog(app_, startup_, kShort);
  EXPECT_TRUE(app_->boxes().empty());
  EXPECT_TRUE(app_->exits().empty());
}

// With no main window, the watchdog neither asks nor exits.
TEST_F(Watchdog, NoMainWindowMeansNoQuestion) {
  app_->set_views({});
  main::startup_watchdog(app_, startup_, kShort);
  EXPECT_TRUE(app_->boxes().empty());
  EXPECT_TRUE(app_->exits().empty());
}

TEST_F(Watchdog, OkWaitsAnotherPeriodAndCancelEndsWithExitCode1) {
  // The answers are taken in order, true for OK and false for Cancel. Two OKs each wait another
  // period, and the third box's Cancel requests one exit, with code 1.
  app_->set_box_answers({true, true, false});
  main::startup_watchdog(app_, startup_, kShort);
  const auto boxes = app_->boxes();
  ASSERT_EQ(boxes.size(), 3u);
  for (const auto& box : boxes) {
    EXPECT_EQ(box.title, "Velloran Planner startup");
    EXPECT_EQ(box.text,
              "The interface has not finished starting. OK keeps waiting; Cancel closes this launch. Your workspace "
              "is not reset or replaced.");
    EXPECT_EQ(box.kind, shell::MessageKind::info);
    EXPECT_TRUE(box.ok_cancel);
  }
  EXPECT_EQ(app_->exits(), std::vector<int>{1});
}

TEST_F(Watchdog, AnAnswerGivenAfterThePageBecameReadyIsIgnored) {
  // The callback marks the page ready as the box is answered. Whether that answer is OK or Cancel,
  // it leads to no exit and no second box. Each round uses a fresh Startup and application, so
  // nothing carries over between rounds.
  for (const bool ok : {false, true}) {
    main::Startup startup;
    auto fresh = test::FakeApp::create();
    fresh->set_box_answers({ok}, [&startup] { startup.mark_page_ready(); });
    main::startup_watchdog(fresh, startup, kShort);
    EXPECT_EQ(fresh->boxes().size(), 1u) << ok;
    EXPECT_TRUE(fresh->exits().empty()) << ok;
  }
}
