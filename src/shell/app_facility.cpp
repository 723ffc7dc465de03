/*
 * Answers the "app" facility's name, version and identifier commands from the app context's
 * config; any other command gets an error built from the request's name.
 */
#include "vp/shell/app_facility.hpp"

#include "vp/shell/router.hpp"

namespace vp::shell {
namespace {

class AppFacility final : public Facility {
 public:
  std::string_view name() const override { return "app"; }

  void handle(const AppHandle& app, std::string_view command, InvokeRequest request) override {
    const auto& config = app->context().config;
    if (command == "name") {
      request.responder.respond(Json(config.product_name));
    } else if (command == "version") {
      request.responder.respond(Json(config.version));
    } else if (command == "identifier") {
      request.responder.respond(Json(config.identifier));
    } else {
      // Every branch responds once, so no request of this facility is left unanswered.
      request.responder.respond(reply_error(unhandled_text(request.name)));
    }
  }
};

}  // namespace

std::unique_ptr<Facility> make_app_facility() { return std::make_unique<AppFacility>(); }

}  // namespace vp::shell
