// Threads of the program's own, beside the command pool, named for debuggers and the system's process lists
// (an empty name keeps the system's default).
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

#include "vp/os/error.hpp"

namespace vp::os {

// A thread that is waited for: the owner joins it, at the latest when the handle is dropped.
class Thread {
 public:
  // Starts the body on a new thread with that name (the system keeps its first 15 bytes) and stack size (0:
  // the system's default). Fails when the thread cannot be started.
  [[nodiscard]] static Result<Thread> start(std::string_view name, std::function<void()> body,
                                            std::size_t stack_size = 0);

  Thread(Thread&& other) noexcept;
  Thread& operator=(Thread&&) = delete;
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;
  ~Thread();

  // Waits until the body has ended.
  void join();

 private:
  struct Native;
  explicit Thread(Native* native) : native_(native) {}
  Native* native_ = nullptr;
};

// Starts the body on a new thread that nobody waits for. Fails when the thread cannot be started.
[[nodiscard]] Status start_detached(std::string_view name, std::function<void()> body);

}  // namespace vp::os
