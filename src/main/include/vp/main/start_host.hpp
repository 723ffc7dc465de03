// The process entry of the native host.
#pragma once

#include <expected>
#include <memory>
#include <string>

#include "vp/main/startup.hpp"
#include "vp/shell/app.hpp"
#include "vp/shell/context.hpp"

namespace vp::main {

// Puts the shell together, builds the host context on a helper thread, runs the event loop and ends the
// process with the loop's exit code. Does not return.
[[noreturn]] void start_host();

// The body of the configuration helper thread.
[[nodiscard]] shell::Context context_thread_body();

// The setup hook: starts the start-up watchdog on a detached thread of its own.
std::expected<void, std::string> setup_app(const shell::AppHandle& app, std::shared_ptr<const Startup> startup);

}  // namespace vp::main
