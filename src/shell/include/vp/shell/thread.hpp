// Threads of the program's own, beside the task pool.
#pragma once

#include <cstddef>
#include <expected>
#include <functional>
#include <string>
#include <string_view>

namespace vp::shell {

// Runs the body on a new thread with that stack size and name, and waits until it has ended.
// Fails (with the system's text) when the thread cannot be started.
[[nodiscard]] std::expected<void, std::string> run_on_thread(std::string_view name, std::size_t stack_size,
                                                             std::function<void()> body);

// Starts the body on a new detached thread with the default stack; nobody waits for it.
[[nodiscard]] std::expected<void, std::string> spawn_detached(std::function<void()> body);

}  // namespace vp::shell
