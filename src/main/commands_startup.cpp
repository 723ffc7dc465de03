// The start-up handshake: the page reports that it has rendered, and the hidden main window is shown once.
#include <expected>
#include <string>

#include "vp/main/command_handlers.hpp"
#include "vp/main/dispatch.hpp"
#include "vp/shell/reply.hpp"

namespace vp::main {
namespace {

constexpr const char* kNotAWindow = "current webview is not a WebviewWindow";

std::expected<void, std::string> show_main_window_once(const shell::AppHandle& app, const shell::Caller& caller) {
  if (!caller.fills_window) return std::unexpected(kNotAWindow);
  if (caller.label != shell::kMainLabel) return std::unexpected("Unexpected startup window");
  if (startup_ready_flag.load()) return {};
  auto view = app->webview(caller.label);
  if (!view) return std::unexpected(kNotAWindow);
  // Dispatched on the main thread, so the window is shown at once; nothing else is asked of it.
  if (auto shown = view->show(); !shown) return std::unexpected(shown.error());
  startup_ready_flag.store(true);
  return {};
}

}  // namespace

namespace handlers {

using shell::reply::answer_null;

void startup_ready(const shell::AppHandle& app, shell::InvokeRequest& request) {
  answer_null(request, show_main_window_once(app, request.caller));
}

}  // namespace handlers
}  // namespace vp::main
