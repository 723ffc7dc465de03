// The start-up watchdog on a short clock, against an application that records its boxes and exit requests.
#include "vp/main/watchdog.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "vp/main/dispatch.hpp"

using namespace vp;

namespace {

constexpr main::WatchdogTiming kShort{.interval = std::chrono::milliseconds(1), .checks_per_period = 5};

class Window final : public shell::Webview {
 public:
  std::string label() const override { return "main"; }
  bool fills_window() const override { return true; }
  std::expected<void, std::string> show() override { return {}; }
  bool request_show() override { return true; }
  bool request_unminimize() override { return true; }
  bool request_focus() override { return true; }
};

// Answers each box with the next of `answers` (Cancel when they run out) after running `while_open`.
class RecordingApp final : public shell::App {
 public:
  const shell::Context& context() const override { return context_; }
  bool on_main_thread() const override { return true; }  // the test's thread plays the main thread
  bool run_on_main(std::function<void()> work) override {
    work();
    return true;
  }
  void exit(int code) override {
    std::lock_guard lock(mutex_);
    exits.push_back(code);
  }
  std::shared_ptr<shell::Webview> webview(std::string_view label) override {
    return has_window && label == "main" ? std::make_shared<Window>() : nullptr;
  }
  void emit(std::string, shell::Json) override {}
  void spawn_task(std::function<void()> task) override { task(); }
  bool message_box_blocking(const shell::MessageBox& box) override {
    std::lock_guard lock(mutex_);
    boxes.push_back(box);
    if (while_open) while_open();
    const bool ok = boxes.size() <= answers.size() ? answers[boxes.size() - 1] : false;
    return ok;
  }
  std::expected<std::filesystem::path, std::string> app_data_dir() const override {
    return std::unexpected(std::string("none"));
  }

  bool has_window = true;
  std::vector<bool> answers;
  std::function<void()> while_open;
  std::mutex mutex_;
  std::vector<shell::MessageBox> boxes;
  std::vector<int> exits;

 private:
  shell::Context context_;
};

class Watchdog : public ::testing::Test {
 protected:
  void SetUp() override { main::startup_ready_flag.store(false); }
  void TearDown() override { main::startup_ready_flag.store(false); }
  std::shared_ptr<RecordingApp> app = std::make_shared<RecordingApp>();
};

}  // namespace

TEST_F(Watchdog, AReadyPageIsNeverAsked) {
  main::startup_ready_flag.store(true);
  main::startup_watchdog(app, kShort);
  EXPECT_TRUE(app->boxes.empty());
  EXPECT_TRUE(app->exits.empty());
}

TEST_F(Watchdog, NoMainWindowMeansNoQuestion) {
  app->has_window = false;
  main::startup_watchdog(app, kShort);
  EXPECT_TRUE(app->boxes.empty());
  EXPECT_TRUE(app->exits.empty());
}

TEST_F(Watchdog, OkWaitsAnotherPeriodAndCancelEndsWithExitCode1) {
  app->answers = {true, true, false};
  main::startup_watchdog(app, kShort);
  ASSERT_EQ(app->boxes.size(), 3u);
  for (const auto& box : app->boxes) {
    EXPECT_EQ(box.title, "Velloran Planner startup");
    EXPECT_EQ(box.text,
              "The interface has not finished starting. OK keeps waiting; Cancel closes this launch. Your workspace "
              "is not reset or replaced.");
    EXPECT_EQ(box.kind, shell::MessageKind::info);
    EXPECT_TRUE(box.ok_cancel);
  }
  EXPECT_EQ(app->exits, std::vector<int>{1});
}

TEST_F(Watchdog, AnAnswerGivenAfterThePageBecameReadyIsIgnored) {
  for (const bool ok : {false, true}) {
    main::startup_ready_flag.store(false);
    auto fresh = std::make_shared<RecordingApp>();
    fresh->answers = {ok};
    fresh->while_open = [] { main::startup_ready_flag.store(true); };
    main::startup_watchdog(fresh, kShort);
    EXPECT_EQ(fresh->boxes.size(), 1u) << ok;
    EXPECT_TRUE(fresh->exits.empty()) << ok;
  }
}
