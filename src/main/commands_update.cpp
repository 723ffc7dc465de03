// The update commands of the program: the update notification and the hand-over to an installer.
#include <chrono>
#include <thread>

#include "vp/main/command_handlers.hpp"
#include "vp/main/dispatch.hpp"
#include "vp/os/log.hpp"
#include "vp/os/thread.hpp"
#include "vp/shell/reply.hpp"
#include "vp/update/installer_handover.hpp"
#include "vp/update/notify.hpp"

namespace vp::main {
namespace {

constexpr auto kExitDelay = std::chrono::milliseconds(400);

// A click on the notification: bring the main window forward when there is one, then tell the page.
void on_toast_activated(const shell::AppHandle& app) {
  if (auto window = main_window(app)) {
    // The page is told in any case; a window that cannot come forward only stays where it is.
    const bool unminimized = window->request_unminimize();
    const bool shown = window->request_show();
    const bool focused = window->request_focus();
    if (!unminimized || !shown || !focused)
      os::log::ignored("bring the main window forward", "a request could not be handed to the main thread");
  }
  app->emit("vp://open-updates", shell::Json(nullptr));
}

void exit_after_installer_start(const shell::AppHandle& app) {
  std::this_thread::sleep_for(kExitDelay);
  app->exit(0);
}

}  // namespace

namespace handlers {

using shell::reply::answer;
using shell::reply::answer_null;
using shell::reply::text_args;

void notify_update(const shell::AppHandle& app, shell::InvokeRequest& request) {
  auto args = text_args<2>(request, {"title", "body"});
  if (!args) return;
  auto& [title, body] = *args;
  answer(request, update::notify_update(app, std::move(title), std::move(body), [app] { on_toast_activated(app); }));
}

void install_from_file(const shell::AppHandle& app, shell::InvokeRequest& request) {
  auto args = text_args<1>(request, {"path"});
  if (!args) return;
  auto started = update::start_installer((*args)[0]);
  if (started) {
    if (auto waiting = os::start_detached("vp-exit-later", [app] { exit_after_installer_start(app); }); !waiting) {
      // The installer already runs and needs the program gone: end now rather than never.
      os::log::ignored("end the program a moment after the installer started", waiting.error());
      app->exit(0);
    }
  }
  answer_null(request, std::move(started));
}

}  // namespace handlers
}  // namespace vp::main
