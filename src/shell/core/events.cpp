/*
 * Keeps a mutex-guarded list of the event listeners each webview has registered, and provides the
 * "event" facility that pages call to listen, unlisten and emit. listen and unlisten add or drop
 * an entry keyed by the calling webview's label, the event name and a handler id. emit and emit_to
 * pass the event and its payload on to the app. event_dispatch_script builds the script that hands
 * an event to the page's bridge dispatcher.
 */
#include "vp/shell/events.hpp"

#include <algorithm>
#include <utility>

#include "vp/shell/args.hpp"
#include "vp/shell/json.hpp"
#include "vp/shell/router.hpp"

namespace vp::shell {

// Duplicates are kept: listening twice with one id adds two entries, and a single remove with that
// id erases both.
void EventRegistry::add(std::string_view webview, std::string_view event, std::int64_t id) {
  std::lock_guard lock(mutex_);
  listeners_.push_back({std::string(webview), std::string(event), id});
}

void EventRegistry::remove(std::string_view webview, std::string_view event, std::int64_t id) {
  std::lock_guard lock(mutex_);
  std::erase_if(listeners_, [&](const Listener& l) { return l.webview == webview && l.event == event && l.id == id; });
}

void EventRegistry::forget_webview(std::string_view webview) {
  std::lock_guard lock(mutex_);
  std::erase_if(listeners_, [&](const Listener& l) { return l.webview == webview; });
}

// True if any handler of that webview listens to the event, whatever its id.
bool EventRegistry::listens(std::string_view webview, std::string_view event) const {
  std::lock_guard lock(mutex_);
  return std::ranges::any_of(listeners_, [&](const Listener& l) { return l.webview == webview && l.event == event; });
}

std::string event_dispatch_script(std::string_view event, const Json& payload) {
  constexpr bool kAscii = true;  // keeps the script plain ASCII whatever the payload holds
  // The leading check makes the script do nothing on a page without the bridge object, and the
  // event name is JSON-encoded so quotes in it cannot break the call.
  return "window.__VP_BRIDGE__ && window.__VP_BRIDGE__.__dispatch(" + dump_json(Json(std::string(event)), kAscii) +
         ", " + dump_json(payload, kAscii) + ");";
}

namespace {

class EventFacility final : public Facility {
 public:
  explicit EventFacility(std::shared_ptr<EventRegistry> registry) : registry_(std::move(registry)) {}

  std::string_view name() const override { return "event"; }

  void handle(const AppHandle& app, std::string_view command, InvokeRequest request) override {
    request.responder.respond(run(app, command, request));
  }

 private:
  Reply run(const AppHandle& app, std::string_view command, const InvokeRequest& request) {
    if (command == "listen" || command == "unlisten") {
      auto event = arg_string(request, "event");
      if (!event) return reply_error(event.error());
      // listen takes its id from "handler" and unlisten from "eventId"; listen answers with the
      // same id.
      auto id = arg_integer(request, command == "listen" ? "handler" : "eventId");
      if (!id) return reply_error(id.error());
      if (command == "listen") {
        registry_->add(request.caller.label, *event, *id);
        return Json(*id);
      }
      registry_->remove(request.caller.label, *event, *id);
      return Json(nullptr);
    }
    if (command == "emit" || command == "emit_to") {
      std::string target;
      if (command == "emit_to") {
        auto label = arg_string(request, "target");
        if (!label) return reply_error(label.error());
        target = std::move(*label);
      }
      auto event = arg_string(request, "event");
      if (!event) return reply_error(event.error());
      const auto& args = std::get<Json>(request.payload);  // arg_string refused a bytes payload
      // A payload key that is missing is sent on as null.
      auto payload = args.contains("payload") ? args["payload"] : Json(nullptr);
      if (command == "emit") {
        app->emit(std::move(*event), std::move(payload));
      } else {
        app->emit_to(target, std::move(*event), std::move(payload));
      }
      return Json(nullptr);
    }
    return reply_error(unhandled_text(request.name));
  }

  std::shared_ptr<EventRegistry> registry_;
};

}  // namespace

std::unique_ptr<Facility> make_event_facility(std::shared_ptr<EventRegistry> registry) {
  return std::make_unique<EventFacility>(std::move(registry));
}

}  // namespace vp::shell
