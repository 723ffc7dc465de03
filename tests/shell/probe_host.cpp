// A small program on the real shell, for the shell's end-to-end tests and benchmarks: it serves one
// page file and knows these commands.
//   ready   shows the main window (every time)     noop    answers null on the main thread
//   sink    reads a raw body, answers null         source  answers 8 MiB of raw bytes
//           (both from a pool task, as the program's task commands do)
//   report  prints its arguments as one line and exits 0
//   emit    emits the event {event, payload} from a pool task
//   headers answers the names of the request's headers, lower-cased
// The page may use the event facility.
// Usage: vp-shell-probe PAGE.html
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>

#include "vp/shell/builder.hpp"
#include "vp/shell/process.hpp"
#include "vp/shell/process_facility.hpp"

using namespace vp::shell;

namespace {

class FilePage final : public AssetServer {
 public:
  explicit FilePage(std::string html) : html_(std::move(html)) {}
  AssetResponse serve(std::string_view) const override {
    return AssetResponse{.status = 200,
                         .content_type = "text/html",
                         .body = Bytes(html_.begin(), html_.end()),
                         .content_security_policy =
                             "default-src 'self' ipc: ipc://localhost; script-src 'self' "
                             "'unsafe-inline'; connect-src 'self' ipc: ipc://localhost"};
  }

 private:
  std::string html_;
};

bool handle(const AppHandle& app, InvokeRequest& request) {
  if (request.name == "ready") {
    auto view = app->webview("main");
    auto shown = view ? view->show() : std::unexpected(std::string("no main window"));
    request.responder.respond(shown ? Reply(Json(nullptr)) : reply_error(shown.error()));
  } else if (request.name == "noop") {
    request.responder.respond(Json(nullptr));
  } else if (request.name == "sink") {
    app->spawn_task([req = std::make_shared<InvokeRequest>(std::move(request))] {
      // A large body comes unread: take it in pieces, as a command that writes it to a file does.
      if (auto* unread = std::get_if<std::unique_ptr<BodyReader>>(&req->payload)) {
        std::vector<std::uint8_t> piece(1024 * 1024);
        for (;;) {
          auto got = (*unread)->read(piece);
          if (!got) return req->responder.respond(reply_error(got.error()));
          if (*got == 0) break;
        }
      }
      req->responder.respond(Json(nullptr));
    });
  } else if (request.name == "source") {
    app->spawn_task([req = std::make_shared<InvokeRequest>(std::move(request))] {
      req->responder.respond(Bytes(8 * 1024 * 1024, 0x5a));
    });
  } else if (request.name == "emit" && std::holds_alternative<Json>(request.payload)) {
    app->spawn_task([app, args = std::get<Json>(request.payload)] {
      app->emit(args.value("event", std::string()), args.value("payload", Json(nullptr)));
    });
    request.responder.respond(Json(nullptr));
  } else if (request.name == "headers") {
    Json names = Json::array();
    for (const auto& [name, value] : request.headers.items()) {
      std::string lower = name;
      std::ranges::transform(lower, lower.begin(), [](unsigned char c) { return std::tolower(c); });
      names.push_back(lower);
    }
    request.responder.respond(std::move(names));
  } else if (request.name == "report") {
    std::cout << std::get<Json>(request.payload).dump() << std::endl;
    request.responder.respond(Json(nullptr));
    app->exit(0);
  } else {
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s PAGE.html\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  static const FilePage page{std::string(std::istreambuf_iterator<char>(in), {})};

  WindowSettings window;
  window.title = "Shell probe";
  window.center = true;
  window.width = 1440;
  window.height = 900;
  window.min_width = 1200;
  window.min_height = 720;
  window.visible = false;
  window.drag_drop_enabled = false;
  window.background_color = Rgba{25, 26, 31, 255};
  window.general_autofill_enabled = false;

  Context context;
  context.config.product_name = "Shell probe";
  context.config.identifier = "org.example.vp-shell-probe";
  context.config.windows = {window};
  context.assets = &page;
  for (const char* command : {"event|listen", "event|unlisten", "event|emit", "event|emit_to"}) {
    context.permissions.allowed[command] = {
        Grant{.origin = OriginKind::local, .windows = {"main"}, .webviews = {}, .scope = {}}};
  }

  Builder builder;
  builder.facility(make_process_facility()).command_handler(handle);
  auto application = std::move(builder).build(std::move(context));
  if (!application) fatal("error while running the probe: " + application.error());
  end_process((*application)->run());
}
