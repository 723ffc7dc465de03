// Desktop notifications over D-Bus (org.freedesktop.Notifications).
#pragma once

#include <expected>
#include <functional>
#include <string>

namespace vp::shell::notification {

using Outcome = std::expected<void, std::string>;

// One notification as the service receives it.
struct Notification {
  std::string app_name;  // the program's name, shown by the service
  std::string app_icon;  // an icon theme's name or a file URI; empty: no icon
  // The program's desktop entry (its .desktop file's name without ".desktop"), by which the service finds
  // the program's name and icon and groups its notifications; empty: none is named.
  std::string desktop_entry;
  std::string title;
  std::string body;
};

// Main thread only (the thread of the GLib main loop). Posts the notification with a default action. The
// body is shown as given: escaped for a service that reads markup in it. `done` runs once on the main
// thread: success once the notification service has taken the notification, else the failure's text.
// `on_default_action` runs on the main thread for every click of the notification, until the service
// reports it closed.
void show(Notification notification, std::function<void()> on_default_action, std::function<void(Outcome)> done);

}  // namespace vp::shell::notification
