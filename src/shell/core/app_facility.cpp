#include "vp/shell/app_facility.hpp"

#include "vp/shell/args.hpp"
#include "vp/shell/router.hpp"
#include "vp/version.hpp"

namespace vp::shell {
namespace {

Reply run(const AppHandle& app, std::string_view command, const InvokeRequest& request) {
  const auto& config = app->context().config;
  if (command == "name") return Json(config.product_name);
  if (command == "version") return Json(config.version);
  if (command == "identifier") return Json(config.identifier);
  // The shell is built from the program's own sources: its version is the project's.
  if (command == "shell_version") return Json(kProjectVersion);
  if (command == "supports_multiple_windows") return Json(true);
  // Not installed from a package bundle: the build is installed as a plain executable.
  if (command == "bundle_type") return Json(nullptr);
  if (command == "register_listener" || command == "remove_listener") {
    // A desktop raises no application-level events (they are a mobile system's, such as its back button),
    // so a listener is accepted and never called; nothing needs keeping.
    auto event = arg_string(request, "event");
    if (!event) return reply_error(event.error());
    auto handler = arg_integer(request, "handler");
    if (!handler) return reply_error(handler.error());
    return Json(nullptr);
  }
  return reply_error(unhandled_text(request.name));
}

class AppFacility final : public Facility {
 public:
  std::string_view name() const override { return "app"; }

  void handle(const AppHandle& app, std::string_view command, InvokeRequest request) override {
    request.responder.respond(run(app, command, request));
  }
};

}  // namespace

std::unique_ptr<Facility> make_app_facility() { return std::make_unique<AppFacility>(); }

}  // namespace vp::shell
