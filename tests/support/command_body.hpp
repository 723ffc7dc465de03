// A program command's handler from the command table, run as the dispatcher runs it, for call_body.
#pragma once

#include <string_view>

#include "support/calls.hpp"
#include "vp/main/dispatch.hpp"

namespace vp::test {

inline Body command_body(std::string_view name) {
  const main::CommandEntry* entry = main::find_command(name);
  if (entry == nullptr) {
    return [](const shell::AppHandle&, shell::InvokeRequest& request) {
      request.responder.respond(shell::reply_error("no command " + request.name));
    };
  }
  return [handler = entry->handler](const shell::AppHandle& app, shell::InvokeRequest& request) {
    main::Startup startup;
    handler(app, request, startup);
  };
}

}  // namespace vp::test
