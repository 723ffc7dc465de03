// What every application of the shell shares: its context, its main thread (the one that constructs it and
// turns its event loop), the queue of work handed to that thread, the exit code and the task pool. The
// event loop itself is the backend's.
#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "vp/shell/app.hpp"
#include "vp/shell/main_queue.hpp"
#include "vp/shell/task_pool.hpp"

namespace vp::shell {

// The event loop of a main thread, as a backend turns it.
class EventLoop {
 public:
  virtual ~EventLoop() = default;
  // Any thread: has queue.drain() run on the loop's thread soon.
  virtual void wake(MainQueue& queue) = 0;
  // Main thread: turns the loop until quit() is called from within it.
  virtual void run() = 0;
  virtual void quit() = 0;
  // Main thread, before run(): from then on the loop calls `request` with the signal's number whenever the
  // system asks the program to end (SIGTERM, SIGINT or SIGHUP here: a logout, a service stop, a kill).
  virtual void on_end_request(std::function<void(int signal)> request) = 0;
};

class MainLoopApp : public App {
 public:
  ~MainLoopApp() override;
  MainLoopApp(const MainLoopApp&) = delete;
  MainLoopApp& operator=(const MainLoopApp&) = delete;

  [[nodiscard]] const Context& context() const override { return context_; }
  [[nodiscard]] bool on_main_thread() const override { return std::this_thread::get_id() == main_thread_; }
  bool run_on_main(std::function<void()> work) override;
  void exit(int code) override;
  void spawn_task(std::function<void()> task) override;
  [[nodiscard]] std::expected<std::filesystem::path, std::string> app_data_dir() const override;

 protected:
  // The constructing thread is the main thread.
  MainLoopApp(Context context, std::unique_ptr<EventLoop> loop, std::size_t pool_threads = TaskPool::default_size());

  // Main thread: turns the event loop until an exit code is asked for (not at all when one already was),
  // then refuses further work: the main queue drops what is pending, and tasks that have not started never
  // do. Answers the exit code.
  int run_loop();

  // Main thread: ends the event loop with that exit code, unless one was asked for before.
  void end_loop(int code);

  // Main thread: the system asked the program to end. The application ends as a close of its windows
  // would; this one, without windows, ends its loop with 0.
  virtual void end_requested() { end_loop(0); }

 private:
  Context context_;
  std::thread::id main_thread_;
  std::unique_ptr<EventLoop> loop_;
  MainQueue queue_;  // closed before the loop goes
  TaskPool pool_;
  std::optional<int> exit_code_;  // main thread only
  bool end_requested_ = false;    // main thread only
};

}  // namespace vp::shell
