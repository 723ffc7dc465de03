/*
 * Joins the four command tables once and routes each request by name. An unknown name returns
 * false and leaves the request untouched, inline commands run at once on the main thread, and all
 * others run in a spawned task that takes the request over.
 */
#include "vp/main/dispatch.hpp"

#include <algorithm>
#include <vector>

#include "vp/main/command_handlers.hpp"

namespace vp::main {

std::span<const CommandEntry> command_table() {
  static const std::vector<CommandEntry> table = [] {
    std::vector<CommandEntry> joined;
    // Part order decides which entry wins a repeated name.
    for (auto part : {startup_commands(), update_commands(), file_commands(), folder_commands()})
      joined.insert(joined.end(), part.begin(), part.end());
    return joined;
  }();
  return table;
}

const CommandEntry* find_command(std::string_view name) {
  const auto table = command_table();
  // Exact, case-sensitive names only.
  const auto found = std::ranges::find(table, name, &CommandEntry::name);
  return found == table.end() ? nullptr : &*found;
}

bool dispatch_command(const shell::AppHandle& app, shell::InvokeRequest& request, Startup& startup) {
  shell::expect_main_thread(*app);
  const CommandEntry* entry = find_command(request.name);
  if (entry == nullptr) return false;
  if (entry->mode == RunMode::inline_on_caller) {
    entry->handler(app, request, startup);
    return true;
  }
  // The task owns the whole request; nothing of it is kept here.
  app->spawn_task(
      [app, handler = entry->handler, &startup, req = std::make_shared<shell::InvokeRequest>(std::move(request))] {
        shell::answer_failures(req->responder, [&] { handler(app, *req, startup); });
      });
  return true;
}

}  // namespace vp::main
