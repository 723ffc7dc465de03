#include "vp/main/dispatch.hpp"

#include <array>
#include <string>

#include "vp/main/command_handlers.hpp"

namespace vp::main {

std::atomic<bool> startup_ready_flag{false};

namespace {

using enum RunMode;

constexpr std::array<CommandEntry, 27> kCommands{{
    {"app_info", task, &handlers::app_info},
    {"load_app_config", task, &handlers::load_app_config},
    {"save_app_config", task, &handlers::save_app_config},
    {"inspect_workspace", task, &handlers::inspect_workspace},
    {"read_text", task, &handlers::read_text},
    {"file_stamp", task, &handlers::file_stamp},
    {"write_text_guarded", task, &handlers::write_text_guarded},
    {"read_bytes", task, &handlers::read_bytes},
    {"write_bytes", task, &handlers::write_bytes},
    {"path_exists", task, &handlers::path_exists},
    {"ensure_dir", task, &handlers::ensure_dir},
    {"list_dir", task, &handlers::list_dir},
    {"rename_file", task, &handlers::rename_file},
    {"remove_file", task, &handlers::remove_file},
    {"remove_empty_dir", task, &handlers::remove_empty_dir},
    {"copy_workspace", task, &handlers::copy_workspace},
    {"read_external", task, &handlers::read_external},
    {"write_external", task, &handlers::write_external},
    {"open_folder", task, &handlers::open_folder},
    {"reveal_file", task, &handlers::reveal_file},
    {"write_recovery", task, &handlers::write_recovery},
    {"read_recovery", task, &handlers::read_recovery},
    {"delete_recovery", task, &handlers::delete_recovery},
    {"list_recovery", task, &handlers::list_recovery},
    {"notify_update", task, &handlers::notify_update},
    {"install_from_file", inline_on_caller, &handlers::install_from_file},
    {"startup_ready", inline_on_caller, &handlers::startup_ready},
}};

}  // namespace

std::span<const CommandEntry> command_table() { return kCommands; }

bool dispatch_command(const shell::AppHandle& app, shell::InvokeRequest& request) {
  shell::expect_main_thread(*app);
  // Exact, case-sensitive names only.
  for (const auto& entry : kCommands) {
    if (entry.name != request.name) continue;
    if (entry.mode == inline_on_caller) {
      entry.handler(app, request);
    } else {
      // The task owns the whole request; nothing of it is kept here.
      app->spawn_task([app, handler = entry.handler, req = std::make_shared<shell::InvokeRequest>(std::move(request))] {
        shell::answer_failures(req->responder, [&] { handler(app, *req); });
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
