// The program's command handler: the table of the 27 command names and how each runs, and the start-up flag.
#pragma once

#include <atomic>
#include <memory>
#include <span>
#include <string_view>

#include "vp/shell/app.hpp"
#include "vp/shell/ipc.hpp"

namespace vp::main {

// Set once by startup_ready after the main window was shown; read by the start-up watchdog.
extern std::atomic<bool> startup_ready_flag;

// A command handler: reads its arguments from the request and answers through its responder exactly once.
using CommandHandler = void (*)(const shell::AppHandle& app, shell::InvokeRequest& request);

enum class RunMode { inline_on_caller, task };

struct CommandEntry {
  std::string_view name;
  RunMode mode;
  CommandHandler handler;
};

// The 27 commands, in one table.
[[nodiscard]] std::span<const CommandEntry> command_table();

// True when the name is one of the commands and it was run or started.
bool dispatch_command(const shell::AppHandle& app, shell::InvokeRequest& request);

// The web view labelled "main" when it fills a whole window, else nullptr.
[[nodiscard]] std::shared_ptr<shell::Webview> main_window(const shell::AppHandle& app);

}  // namespace vp::main
