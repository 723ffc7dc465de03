/*
 * Offers the single command "restart" under the facility name "process" and answers every other
 * command with the router's unhandled-command error.
 */
#include "vp/shell/process_facility.hpp"

#include "vp/shell/router.hpp"

namespace vp::shell {
namespace {

class ProcessFacility final : public Facility {
 public:
  std::string_view name() const override { return "process"; }

  void handle(const AppHandle& app, std::string_view command, InvokeRequest request) override {
    if (command != "restart") {
      request.responder.respond(reply_error(unhandled_text(request.name)));
      return;
    }
    // The null reply is sent before restart is called.
    request.responder.respond(Json(nullptr));
    app->restart();
  }
};

}  // namespace

std::unique_ptr<Facility> make_process_facility() { return std::make_unique<ProcessFacility>(); }

}  // namespace vp::shell
