#include "vp/main/dispatch.hpp"

#include <array>
#include <string>

#include "vp/main/command_bodies.hpp"

namespace vp::main {

std::atomic<bool> startup_ready_flag{false};

namespace {

using enum RunMode;

constexpr std::array<CommandEntry, 27> kCommands{{
    {"app_info", task, &bodies::app_info},
    {"load_app_config", task, &bodies::load_app_config},
    {"save_app_config", task, &bodies::save_app_config},
    {"inspect_workspace", task, &bodies::inspect_workspace},
    {"read_text", task, &bodies::read_text},
    {"file_stamp", task, &bodies::file_stamp},
    {"write_text_guarded", task, &bodies::write_text_guarded},
    {"read_bytes", task, &bodies::read_bytes},
    {"write_bytes", task, &bodies::write_bytes},
    {"path_exists", task, &bodies::path_exists},
    {"ensure_dir", task, &bodies::ensure_dir},
    {"list_dir", task, &bodies::list_dir},
    {"rename_file", task, &bodies::rename_file},
    {"remove_file", task, &bodies::remove_file},
    {"remove_empty_dir", task, &bodies::remove_empty_dir},
    {"copy_workspace", task, &bodies::copy_workspace},
    {"read_external", task, &bodies::read_external},
    {"write_external", task, &bodies::write_external},
    {"open_folder", task, &bodies::open_folder},
    {"reveal_file", task, &bodies::reveal_file},
    {"write_recovery", task, &bodies::write_recovery},
    {"read_recovery", task, &bodies::read_recovery},
    {"delete_recovery", task, &bodies::delete_recovery},
    {"list_recovery", task, &bodies::list_recovery},
    {"notify_update", task, &bodies::notify_update},
    {"install_from_file", inline_on_caller, &bodies::install_from_file},
    {"startup_ready", inline_on_caller, &bodies::startup_ready},
}};

}  // namespace

std::span<const CommandEntry> command_table() { return kCommands; }

bool dispatch_command(const shell::AppHandle& app, shell::InvokeRequest& request) {
  shell::expect_main_thread(*app);
  // Exact, case-sensitive names only.
  for (const auto& entry : kCommands) {
    if (entry.name != request.name) continue;
    if (entry.mode == inline_on_caller) {
      entry.body(app, request);
    } else {
      // The task owns the whole request; nothing of it is kept here.
      app->spawn_task([app, body = entry.body, req = std::make_shared<shell::InvokeRequest>(std::move(request))] {
        try {
          body(app, *req);
        } catch (...) {
          req->responder.respond(shell::reply_error(shell::failure_text(std::current_exception())));
        }
      });
    }
    return true;
  }
  return false;
}

std::shared_ptr<shell::Webview> main_window(const shell::AppHandle& app) {
  auto view = app->webview(shell::kMainLabel);
  if (!view || !view->fills_window()) return nullptr;
  return view;
}

}  // namespace vp::main
