// Work run on a thread of its own beside the caller's file operations, which mostly wait for the disk.
#pragma once

#include <future>
#include <memory>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>

#include "vp/os/log.hpp"
#include "vp/os/thread.hpp"

namespace vp::fsops {

// The result of work running beside the caller, or already at hand. Dropped or replaced unread, it waits
// for the work first, so the work may use what the caller holds.
template <class Result>
class Beside {
 public:
  Beside() = default;
  Beside(std::future<Result> future, std::optional<os::Thread> thread)
      : future_(std::move(future)), thread_(std::move(thread)) {}
  Beside(Beside&&) noexcept = default;
  Beside& operator=(Beside&& other) noexcept {
    thread_.reset();
    if (other.thread_) thread_.emplace(std::move(*other.thread_));
    other.thread_.reset();
    future_ = std::move(other.future_);
    return *this;
  }
  Beside(const Beside&) = delete;
  Beside& operator=(const Beside&) = delete;
  ~Beside() = default;

  // A result known at once.
  template <class Value>
  static Beside done(Value value) {
    std::promise<Result> promise;
    promise.set_value(std::move(value));
    return Beside(promise.get_future(), std::nullopt);
  }

  // Waits for the work; its result, or what it threw. Once only.
  Result get() { return future_.get(); }

 private:
  std::future<Result> future_;
  std::optional<os::Thread> thread_;  // declared last, so that it is joined first
};

// Starts `work` on a new thread, or runs it at once when no thread can be started.
template <class Work>
Beside<std::invoke_result_t<Work&>> beside(const Work& work) {
  using Result = std::invoke_result_t<Work&>;
  auto task = std::make_shared<std::packaged_task<Result()>>(work);
  auto future = task->get_future();
  auto thread = os::Thread::start("vp-beside", [task] { (*task)(); });
  if (!thread) {
    os::log::ignored("run work on a thread of its own", thread.error());
    (*task)();
    return Beside<Result>(std::move(future), std::nullopt);
  }
  // A new thread often gets a processor only once this one waits; yielding lets it start at once.
  std::this_thread::yield();
  return Beside<Result>(std::move(future), std::move(*thread));
}

}  // namespace vp::fsops
