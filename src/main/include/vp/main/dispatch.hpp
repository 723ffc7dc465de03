// The program's command handler: the table of the 27 command names and how each runs.
#pragma once

#include <span>
#include <string_view>
#include <type_traits>
#include <utility>

#include "vp/main/startup.hpp"
#include "vp/shell/app.hpp"
#include "vp/shell/args.hpp"
#include "vp/shell/ipc.hpp"
#include "vp/shell/reply.hpp"

namespace vp::main {

// How the table runs a command: reads its arguments from the request and answers through its responder
// exactly once. Made by command<>() from the handler as it is written.
using CommandHandler = void (*)(const shell::AppHandle& app, shell::InvokeRequest& request, Startup& startup);

enum class RunMode { inline_on_caller, task };

struct CommandEntry {
  std::string_view name;
  RunMode mode;
  CommandHandler handler;
};

namespace command_detail {

template <class Handler>
struct ArgsOf;
template <class Args>
struct ArgsOf<void (*)(const shell::AppHandle&, shell::InvokeRequest&, const Args&)> {
  using Type = Args;
};
template <class Args>
struct ArgsOf<void (*)(const shell::AppHandle&, shell::InvokeRequest&, Args)> {
  using Type = Args;
};

// A handler as it is written: (app, request), (app, request, Args) with Args decoded by
// shell::decode_args (an argument error is answered and the handler not called), or (app, request,
// Startup&) for the handshake.
template <auto Handler>
void run(const shell::AppHandle& app, shell::InvokeRequest& request, Startup& startup) {
  using H = decltype(Handler);
  if constexpr (std::is_invocable_v<H, const shell::AppHandle&, shell::InvokeRequest&>) {
    Handler(app, request);
  } else if constexpr (std::is_invocable_v<H, const shell::AppHandle&, shell::InvokeRequest&, Startup&>) {
    Handler(app, request, startup);
  } else {
    auto args = shell::decode_args<typename ArgsOf<H>::Type>(request);
    if (!args) return shell::reply::fail(request, std::move(args.error()));
    Handler(app, request, std::move(*args));
  }
}

}  // namespace command_detail

// One line of the table: a command's name, how it runs and its handler.
template <auto Handler>
constexpr CommandEntry command(std::string_view name, RunMode mode = RunMode::task) {
  return {name, mode, &command_detail::run<Handler>};
}

// The 27 commands, in one table.
[[nodiscard]] std::span<const CommandEntry> command_table();

// The command of that exact name, or nullptr.
[[nodiscard]] const CommandEntry* find_command(std::string_view name);

// True when the name is one of the commands and it was run or started.
bool dispatch_command(const shell::AppHandle& app, shell::InvokeRequest& request, Startup& startup);

}  // namespace vp::main
