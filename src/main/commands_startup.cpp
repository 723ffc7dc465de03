// The start-up handshake: the page reports that it has rendered, and the hidden main window is shown once.
#include <array>
#include <expected>
#include <string>

#include "vp/main/command_handlers.hpp"
#include "vp/shell/reply.hpp"

namespace vp::main {
namespace {

constexpr const char* kNotAWindow = "current webview is not a WebviewWindow";

std::expected<void, std::string> show_main_window_once(const shell::AppHandle& app, const shell::Caller& caller,
                                                       Startup& startup) {
  if (!caller.fills_window) return std::unexpected(kNotAWindow);
  if (caller.label != shell::kMainLabel) return std::unexpected("Unexpected startup window");
  if (startup.page_ready()) return {};
  auto view = app->webview(caller.label);
  if (!view) return std::unexpected(kNotAWindow);
  // Dispatched on the main thread, so the window is shown at once; nothing else is asked of it.
  if (auto shown = view->show(); !shown) return std::unexpected(shown.error());
  startup.mark_page_ready();
  return {};
}

void startup_ready(const shell::AppHandle& app, shell::InvokeRequest& request, Startup& startup) {
  shell::reply::answer_null(request, show_main_window_once(app, request.caller, startup));
}

constexpr std::array kCommands{
    command<startup_ready>("startup_ready", RunMode::inline_on_caller),
};

}  // namespace

std::span<const CommandEntry> startup_commands() { return kCommands; }

}  // namespace vp::main
