// The update commands of the program: the update notification and the hand-over to an installer.
#include <chrono>
#include <system_error>
#include <thread>

#include "vp/main/command_bodies.hpp"
#include "vp/main/dispatch.hpp"
#include "vp/shell/args.hpp"
#include "vp/update/installer.hpp"
#include "vp/update/notify.hpp"

namespace vp::main {
namespace {

constexpr auto kExitDelay = std::chrono::milliseconds(400);

// A click on the notification: bring the main window forward when there is one, then tell the page.
void on_toast_activated(const shell::AppHandle& app) {
  if (auto window = main_window(app)) {
    (void)window->request_unminimize();
    (void)window->request_show();
    (void)window->request_focus();
  }
  app->emit("vp://open-updates", shell::Json(nullptr));
}

void exit_after_installer_start(shell::AppHandle app) {
  std::this_thread::sleep_for(kExitDelay);
  app->exit(0);
}

}  // namespace

namespace bodies {

void notify_update(const AppHandle& app, InvokeRequest& request) {
  auto title = shell::arg_string(request, "title");
  if (!title) return request.responder.respond(shell::reply_error(title.error()));
  auto body = shell::arg_string(request, "body");
  if (!body) return request.responder.respond(shell::reply_error(body.error()));
  auto shown = update::notify_update(app, std::move(*title), std::move(*body), [app] { on_toast_activated(app); });
  if (!shown) return request.responder.respond(shell::reply_error(shown.error()));
  request.responder.respond(shell::Json(*shown));
}

void install_from_file(const AppHandle& app, InvokeRequest& request) {
  auto path = shell::arg_string(request, "path");
  if (!path) return request.responder.respond(shell::reply_error(path.error()));
  if (auto started = update::start_installer(*path); !started) {
    return request.responder.respond(shell::reply_error(started.error()));
  }
  try {
    std::thread(exit_after_installer_start, app).detach();
  } catch (const std::system_error&) {
    // The installer already runs and needs the program gone: end now rather than never.
    app->exit(0);
  }
  request.responder.respond(shell::Json(nullptr));
}

}  // namespace bodies
}  // namespace vp::main
