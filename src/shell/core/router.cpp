/*
 * Routes command requests. Names that are not shell commands go to the optional custom handler.
 * Shell commands pass a permission check built from the caller's origin and labels, then go to the
 * facility named before the separator. The text helpers tell a known name this shell does not
 * offer apart from an unknown one.
 */
#include "vp/shell/router.hpp"

#include <utility>

#include "vp/shell/command_names.hpp"

namespace vp::shell {

std::string not_found_text(std::string_view name) { return "Command " + std::string(name) + " not found"; }

std::string not_offered_text(std::string_view full_name) {
  return "Command " + std::string(full_name) + " is not offered by this shell";
}

std::string unhandled_text(std::string_view full_name) {
  // Names that names::is_known accepts get the "not offered" text; all others get "not found".
  return names::is_known(full_name) ? not_offered_text(full_name) : not_found_text(full_name);
}

Router::Router(std::vector<std::unique_ptr<Facility>> facilities, const PermissionTable* permissions,
               CommandHandler handler)
    : facilities_(std::move(facilities)), permissions_(permissions), handler_(std::move(handler)) {}

void Router::route(const AppHandle& app, InvokeRequest request) const {
  expect_main_thread(*app);
  // Routing runs inside answer_failures with the request's own responder.
  answer_failures(request.responder, [&] { route_checked(app, request); });
}

void Router::route_checked(const AppHandle& app, InvokeRequest& request) const {
  if (!names::is_shell_command(request.name)) {
    // With no handler, or one that returns false, the caller gets the not-found error.
    if (!handler_ || !handler_(app, request)) request.responder.respond(reply_error(not_found_text(request.name)));
    return;
  }

  const CallSite site{
      .origin = request.caller.local_origin ? OriginKind::local : OriginKind::remote,
      .window_label = request.caller.fills_window ? request.caller.label : std::string(),
      .webview_label = request.caller.label,
  };
  // A null permission table is checked as an empty one.
  static const PermissionTable nothing_allowed;
  if (auto allowed = check_permission(permissions_ ? *permissions_ : nothing_allowed, request.name, site); !allowed) {
    request.responder.respond(reply_error(allowed.error()));
    return;
  }

  const auto split = request.name.find(names::kSeparator);
  const std::string_view facility_name = std::string_view(request.name).substr(0, split);
  for (const auto& facility : facilities_) {
    if (facility->name() != facility_name) continue;
    // The facility sees only the part after the separator. The request is moved away, so the loop
    // must return.
    const std::string command = request.name.substr(split + 1);
    facility->handle(app, command, std::move(request));
    return;
  }
  request.responder.respond(reply_error(unhandled_text(request.name)));
}

}  // namespace vp::shell
