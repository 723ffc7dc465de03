#include "vp/shell/task_pool.hpp"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "vp/os/log.hpp"
#include "vp/os/thread.hpp"
#include "vp/shell/ignored.hpp"
#include "vp/shell/process.hpp"

namespace vp::shell {

struct TaskPool::Shared {
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<std::function<void()>> tasks;
  bool stopping = false;
};

void TaskPool::work(const std::shared_ptr<Shared>& shared) {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(shared->mutex);
      shared->ready.wait(lock, [&] { return shared->stopping || !shared->tasks.empty(); });
      if (shared->tasks.empty()) return;
      task = std::move(shared->tasks.front());
      shared->tasks.pop_front();
    }
    // The pool thread's boundary, which answers nobody: a task that throws ends alone and is noted, and
    // whatever it owned is released. (A command's task answers its own failures, see answer_failures.)
    try {
      task();
    } catch (...) {
      note_ignored_exception("a task on the pool threw");
    }
  }
}

TaskPool::TaskPool(std::size_t threads) : shared_(std::make_shared<Shared>()) {
  std::size_t started = 0;
  for (std::size_t i = 0; i < std::max<std::size_t>(threads, 1); ++i) {
    auto thread = os::start_detached(kThreadName, [shared = shared_] { work(shared); });
    if (thread) {
      ++started;
    } else {
      os::log::ignored("start a thread of the task pool", thread.error());
    }
  }
  // A pool without a single worker would leave every command unanswered.
  if (started == 0) fatal("the task pool could not start a thread");
}

TaskPool::~TaskPool() {
  {
    std::lock_guard lock(shared_->mutex);
    shared_->stopping = true;
  }
  shared_->ready.notify_all();
}

void TaskPool::post(std::function<void()> task) {
  {
    std::lock_guard lock(shared_->mutex);
    if (shared_->stopping) return;  // dropped on the way out, outside the lock
    shared_->tasks.push_back(std::move(task));
  }
  shared_->ready.notify_one();
}

void TaskPool::close() {
  std::deque<std::function<void()>> unstarted;
  {
    std::lock_guard lock(shared_->mutex);
    shared_->stopping = true;
    unstarted.swap(shared_->tasks);
  }
  shared_->ready.notify_all();
  // Dropped here, outside the lock: what a task owns may answer its request as it goes.
}

std::size_t TaskPool::default_size() { return std::max(2u, std::thread::hardware_concurrency()); }

}  // namespace vp::shell
