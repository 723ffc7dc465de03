// An application for the tests. A GLib main loop on a thread of its own is its main thread, and
// on_main_thread() answers for the real thread, so that the main-thread checks hold in the tests as in the
// program. What the code under test asks of it is recorded: events, window requests, message boxes, exit
// requests and, when the test wants to run them itself, tasks.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "vp/shell/main_loop_app.hpp"

namespace vp::test {

struct Emitted {
  std::string event;
  shell::Json payload;
};

// A web view that records what is asked of it.
class FakeWebview final : public shell::Webview {
 public:
  explicit FakeWebview(std::string label = "main", bool fills_window = true)
      : label_(std::move(label)), fills_(fills_window) {}

  std::string label() const override { return label_; }
  bool fills_window() const override { return fills_; }
  std::expected<void, std::string> show() override;  // counted in shows(), or fails once after fail_next_show()
  bool request_show() override { return record("show"); }
  bool request_unminimize() override { return record("unminimize"); }
  bool request_focus() override { return record("focus"); }

  void fail_next_show();
  [[nodiscard]] int shows() const;
  // The requests in the order they came: "show", "unminimize", "focus".
  [[nodiscard]] std::vector<std::string> requests() const;

 private:
  bool record(const char* what);

  std::string label_;
  bool fills_;
  mutable std::mutex mutex_;
  int shows_ = 0;
  bool fail_next_show_ = false;
  std::vector<std::string> requests_;
};

class FakeApp final : public shell::MainLoopApp {
 public:
  enum class Tasks {
    on_threads,  // each task on a thread of its own, joined when the application goes
    held,        // kept for the test to take and run (take_tasks)
  };

  // The application has the web view "main", which fills its window.
  static std::shared_ptr<FakeApp> create(shell::Context context = {}, Tasks tasks = Tasks::on_threads);

  bool run_on_main(std::function<void()> work) override;  // refused while the main loop is gone
  void exit(int code) override;                           // recorded; the application keeps running
  std::shared_ptr<shell::Webview> webview(std::string_view label) override;
  void emit(std::string event, shell::Json payload) override;
  void spawn_task(std::function<void()> task) override;
  // Recorded; answered with the next of the answers given (Cancel once they run out).
  bool message_box_blocking(const shell::MessageBox& box) override;
  std::expected<std::filesystem::path, std::string> app_data_dir() const override {
    return std::unexpected(std::string("no data folder in tests"));
  }

  // Runs the work on the main thread and waits for its result.
  template <class F>
  auto on_main(F work) -> std::invoke_result_t<F&> {
    using Result = std::invoke_result_t<F&>;
    std::packaged_task<Result()> task(std::move(work));
    auto result = task.get_future();
    if (!MainLoopApp::run_on_main([&task] { task(); })) std::abort();  // the loop runs as long as the application
    return result.get();
  }

  // Test controls and records.
  void set_main_loop_gone(bool gone);  // run_on_main refuses work
  // The web views the application has, instead of "main" alone; none: no window at all.
  void set_views(std::vector<std::shared_ptr<FakeWebview>> views);
  void add_view(std::shared_ptr<FakeWebview> view);
  // The web view "main" the application was created with.
  [[nodiscard]] std::shared_ptr<FakeWebview> main_view() const { return main_view_; }
  // What the web view "main" the application was created with was asked.
  [[nodiscard]] std::vector<std::string> window_requests() const { return main_view_->requests(); }
  // `while_open` runs while each box is open.
  void set_box_answers(std::vector<bool> answers, std::function<void()> while_open = {});
  [[nodiscard]] std::vector<shell::MessageBox> boxes() const;
  [[nodiscard]] std::vector<Emitted> emitted() const;
  [[nodiscard]] std::vector<Emitted> emitted(const std::string& event) const;
  bool wait_for_event(const std::string& event, std::chrono::milliseconds timeout);
  [[nodiscard]] std::vector<int> exits() const;
  // The first exit code asked for, once it is.
  [[nodiscard]] std::optional<int> wait_for_exit(std::chrono::milliseconds timeout);
  [[nodiscard]] std::chrono::steady_clock::time_point exit_time() const;
  // The tasks held so far (Tasks::held).
  [[nodiscard]] std::vector<std::function<void()>> take_tasks();
  void join_tasks();

 private:
  FakeApp(shell::Context context, Tasks tasks);
  struct Running;
  static void end(FakeApp* app, const std::shared_ptr<Running>& running);

  Tasks task_mode_;
  std::shared_ptr<FakeWebview> main_view_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::shared_ptr<FakeWebview>> views_;
  std::vector<Emitted> emitted_;
  std::vector<shell::MessageBox> boxes_;
  std::vector<bool> box_answers_;
  std::function<void()> while_box_open_;
  std::vector<int> exits_;
  std::chrono::steady_clock::time_point exit_time_{};
  bool main_gone_ = false;
  std::vector<std::thread> threads_;
  std::vector<std::function<void()>> held_;
};

}  // namespace vp::test
