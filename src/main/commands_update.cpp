// The update commands of the program: the update notification and the hand-over to an installer.
#include <array>
#include <chrono>
#include <string>
#include <thread>
#include <tuple>

#include "vp/main/command_handlers.hpp"
#include "vp/main/startup.hpp"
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

struct NotifyArgs {
  std::string title;
  std::string body;
  static constexpr std::tuple kFields{shell::arg_field("title", &NotifyArgs::title),
                                      shell::arg_field("body", &NotifyArgs::body)};
};

void notify_update(const shell::AppHandle& app, shell::InvokeRequest& request, NotifyArgs args) {
  shell::reply::answer(request, update::notify_update(app, std::move(args.title), std::move(args.body),
                                                      [app] { on_toast_activated(app); }));
}

struct InstallArgs {
  std::string path;
  static constexpr std::tuple kFields{shell::arg_field("path", &InstallArgs::path)};
};

void install_from_file(const shell::AppHandle& app, shell::InvokeRequest& request, const InstallArgs& args) {
  auto started = update::start_installer(args.path);
  if (started) {
    if (auto waiting = os::start_detached("vp-exit-later", [app] { exit_after_installer_start(app); }); !waiting) {
      // The installer already runs and needs the program gone: end now rather than never.
      os::log::ignored("end the program a moment after the installer started", waiting.error());
      app->exit(0);
    }
  }
  shell::reply::answer_null(request, std::move(started));
}

constexpr std::array kCommands{
    command<notify_update>("notify_update"),
    command<install_from_file>("install_from_file", RunMode::inline_on_caller),
};

}  // namespace

std::span<const CommandEntry> update_commands() { return kCommands; }

}  // namespace vp::main
