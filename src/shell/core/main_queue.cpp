#include "vp/shell/main_queue.hpp"

#include <utility>

#include "vp/shell/ignored.hpp"

namespace vp::shell {

MainQueue::MainQueue(std::function<void()> wake) : wake_(std::move(wake)) {}

bool MainQueue::post(std::function<void()> work) {
  bool was_empty = false;
  {
    std::lock_guard lock(mutex_);
    if (closed_) return false;
    was_empty = pending_.empty();
    pending_.push_back(std::move(work));
  }
  if (was_empty && wake_) wake_();
  return true;
}

bool MainQueue::run_or_post(bool on_main_thread, std::function<void()> work) {
  if (on_main_thread && !closed()) {
    work();
    return true;
  }
  return post(std::move(work));
}

void MainQueue::drain() {
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard lock(mutex_);
    batch.swap(pending_);
  }
  for (auto& work : batch) {
    // The main thread's boundary for posted work, which answers nobody: one piece of work that throws is
    // noted and must not take the program, or the rest, with it.
    try {
      work();
    } catch (...) {
      note_ignored_exception("work on the main thread threw");
    }
  }
}

void MainQueue::close() {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    dropped.swap(pending_);
  }
  // Destroyed outside the lock: a dropped work may own a responder that answers on destruction.
  dropped.clear();
}

bool MainQueue::closed() const {
  std::lock_guard lock(mutex_);
  return closed_;
}

}  // namespace vp::shell
