// Desktop notifications over D-Bus (org.freedesktop.Notifications).
#pragma once

#include <expected>
#include <functional>
#include <string>

namespace vp::shell::notification {

using Outcome = std::expected<void, std::string>;

// Main thread only (the thread of the GLib main loop). Posts a notification under the application
// identifier with a default action. The body is shown as given: escaped for a service that reads markup
// in it. `done` runs once on the main thread: success once the notification service has taken the
// notification, else the failure's text. `on_default_action` runs on the main thread for every click of
// the notification, until the service reports it closed.
void show(const std::string& app_id, const std::string& title, const std::string& body,
          std::function<void()> on_default_action, std::function<void(Outcome)> done);

}  // namespace vp::shell::notification
