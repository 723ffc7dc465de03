// Work handed to the main thread from any thread.
#pragma once

#include <deque>
#include <functional>
#include <mutex>

namespace vp::shell {

class MainQueue {
 public:
  // `wake` is called (from the posting thread) whenever the queue goes from empty to non-empty.
  explicit MainQueue(std::function<void()> wake);

  // False when the queue has been closed; the work is then dropped.
  bool post(std::function<void()> work);

  // Runs `work` at once when called on the main thread and the queue is open; posts it otherwise.
  bool run_or_post(bool on_main_thread, std::function<void()> work);

  // Main thread: runs everything posted so far, in order.
  void drain();

  // Refuses further work and drops what is pending.
  void close();

  [[nodiscard]] bool closed() const;

 private:
  std::function<void()> wake_;
  mutable std::mutex mutex_;
  std::deque<std::function<void()>> pending_;
  bool closed_ = false;
};

}  // namespace vp::shell
