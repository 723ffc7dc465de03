// Work run on a thread of its own beside the caller's file operations, which mostly wait for the disk.
#pragma once

#include <future>
#include <system_error>
#include <thread>
#include <type_traits>

namespace vp::fsops {

// Starts `work` on a new thread, or runs it at once when no thread can be started. The future waits for
// the work when it is dropped unread.
template <class Work>
std::future<std::invoke_result_t<Work&>> beside(const Work& work) {
  using Result = std::invoke_result_t<Work&>;
  try {
    auto running = std::async(std::launch::async, work);
    // A new thread often gets a processor only once this one waits; yielding lets it start at once.
    std::this_thread::yield();
    return running;
  } catch (const std::system_error&) {
    std::promise<Result> done;
    if constexpr (std::is_void_v<Result>) {
      work();
      done.set_value();
    } else {
      done.set_value(work());
    }
    return done.get_future();
  }
}

}  // namespace vp::fsops
