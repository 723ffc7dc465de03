// vp-invoke: runs the program's commands without a window, through the same dispatcher, argument readers
// and command bodies as the program. One JSON request per line on stdin:
//   {"cmd": NAME, "args": {...}}                           named arguments
//   {"cmd": NAME, "body_b64": "...", "headers": {...}}     a raw-byte request
// One JSON line per request on stdout, in the order of the requests:
//   {"ok": true, "value": ...}   {"ok": true, "bytes_b64": "..."}   {"ok": false, "error": "..."}
// A request is started once the one before it has been answered, so each line sees the effects of the
// lines above it. At the end of the input the tool exits 0; a command that ends the program (the
// installer hand-over) ends the tool in the same way, with the program's exit code.
#include <future>
#include <iostream>
#include <string>

#include "base64.hpp"
#include "vp/main/dispatch.hpp"
#include "vp/main/host_config.hpp"
#include "vp/main/page_assets.hpp"
#include "vp/os/thread.hpp"
#include "vp/shell/headless.hpp"
#include "vp/shell/json.hpp"
#include "vp/shell/linux_platform.hpp"
#include "vp/shell/process.hpp"
#include "vp/shell/router.hpp"

using namespace vp;
using shell::Json;

namespace {

Json answer_line(shell::Reply reply) {
  if (auto* bytes = std::get_if<shell::Bytes>(&reply))
    return Json{{"ok", true}, {"bytes_b64", tools::base64_encode(*bytes)}};
  if (auto* error = std::get_if<shell::ErrorText>(&reply)) return Json{{"ok", false}, {"error", error->text}};
  return Json{{"ok", true}, {"value", std::move(std::get<Json>(reply))}};
}

Json refusal(const std::string& text) { return Json{{"ok", false}, {"error", "vp-invoke: " + text}}; }

// The request of one input line, or the reason it is not one.
std::expected<shell::InvokeRequest, std::string> parse_line(const std::string& line) {
  auto parsed = shell::parse_json(line);
  if (!parsed && parsed.error() == shell::JsonFault::too_deep) {
    return std::unexpected("a line must be one JSON object, nested at most " + std::to_string(shell::kMaxJsonDepth) +
                           " levels deep");
  }
  if (!parsed) return std::unexpected(std::string("a line must be one JSON object"));
  const Json& in = *parsed;
  if (!in.is_object()) return std::unexpected(std::string("a line must be one JSON object"));
  if (!in.contains("cmd") || !in["cmd"].is_string()) return std::unexpected(std::string("\"cmd\" must be a text"));
  shell::InvokeRequest request;
  request.name = in["cmd"].get<std::string>();
  request.caller = shell::HeadlessApp::main_caller();
  if (in.contains("body_b64")) {
    if (!in["body_b64"].is_string()) return std::unexpected(std::string("\"body_b64\" must be a text"));
    auto body = tools::base64_decode(in["body_b64"].get<std::string>());
    if (!body) return std::unexpected(body.error());
    request.payload = std::move(*body);
  } else {
    request.payload = in.contains("args") ? in["args"] : Json::object();
  }
  if (in.contains("headers")) {
    if (!in["headers"].is_object()) return std::unexpected(std::string("\"headers\" must be an object"));
    for (const auto& [name, value] : in["headers"].items()) {
      if (!value.is_string()) return std::unexpected(std::string("header values must be texts"));
      request.headers.add(name, value.get<std::string>());
    }
  }
  return request;
}

}  // namespace

int main() {
  shell::use_linux_platform();
  std::ios::sync_with_stdio(false);
  auto app = shell::HeadlessApp::create(main::build_host_context(main::page_asset_server()));
  // No window here: the handshake has none to show.
  main::Startup startup;
  const shell::Router router({}, &app->context().permissions,
                             [&startup](const shell::AppHandle& handle, shell::InvokeRequest& request) {
                               return main::dispatch_command(handle, request, startup);
                             });

  // Reads the requests while the main loop below delivers them.
  auto reading = os::start_detached("vp-invoke-input", [app, &router] {
    for (std::string line; std::getline(std::cin, line);) {
      if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
      auto request = parse_line(line);
      if (!request) {
        std::cout << shell::dump_json(refusal(request.error())) << std::endl;
        continue;
      }
      auto answer = std::make_shared<std::promise<shell::Reply>>();
      auto answered = answer->get_future();
      request->responder = shell::Responder([answer](shell::Reply reply) { answer->set_value(std::move(reply)); });
      // Commands are delivered on the main thread, as the shell delivers them.
      const bool delivered =
          app->run_on_main([app, &router, request = std::make_shared<shell::InvokeRequest>(std::move(*request))] {
            router.route(app, std::move(*request));
          });
      if (!delivered) return;  // the program is ending
      std::cout << shell::dump_json(answer_line(answered.get())) << std::endl;
    }
    app->exit(0);
  });
  if (!reading) shell::fatal("failed to spawn thread");

  shell::end_process(app->run());
}
