#include "vp/shell/notification.hpp"

#include <gio/gio.h>

#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "vp/encoding/encoding.hpp"
#include "vp/os/log.hpp"
#include "vp/shell/glib.hpp"
#include "vp/shell/glib_loop.hpp"

namespace vp::shell::notification {
namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";
constexpr int kCallTimeoutMs = 5000;
// Signals of other notifications that arrive before our reply are kept only up to this number.
constexpr std::size_t kMaxEarlySignals = 64;

struct Signal {
  std::string sender;
  std::uint32_t id = 0;
  std::string action;  // empty for NotificationClosed
  bool closed = false;
};

// A posted notification. It lives while the service may still report a click on it: the two signal
// subscriptions hold it and are dropped when the service reports the notification closed.
struct Posted {
  glib::Object<GDBusConnection> connection;
  guint action_subscription = 0;
  guint closed_subscription = 0;
  bool known = false;  // the service answered: owner and id are set
  std::string owner;   // unique bus name of the service that took the notification
  std::uint32_t id = 0;
  std::vector<Signal> early;  // signals that arrived before the service's answer
  std::function<void()> on_default_action;
};

using PostedRef = std::shared_ptr<Posted>;

std::string message_of(const glib::ErrorSlot& error) { return error.message("unknown D-Bus failure"); }

void unsubscribe(Posted& posted) {
  if (posted.action_subscription != 0) {
    g_dbus_connection_signal_unsubscribe(posted.connection.get(), std::exchange(posted.action_subscription, 0u));
  }
  if (posted.closed_subscription != 0) {
    g_dbus_connection_signal_unsubscribe(posted.connection.get(), std::exchange(posted.closed_subscription, 0u));
  }
  posted.on_default_action = nullptr;
}

// Signals are broadcast for every notification of the service: only ours, from the service that took
// it, count.
void deliver(const PostedRef& posted, const Signal& signal) {
  if (signal.sender != posted->owner || signal.id != posted->id) return;
  if (signal.closed) {
    unsubscribe(*posted);
    return;
  }
  if (signal.action == "default" && posted->on_default_action) {
    auto action = posted->on_default_action;  // the handler may close the notification
    action();
  }
}

void on_signal(GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar* member,
               GVariant* parameters, gpointer user_data) {
  PostedRef posted = *static_cast<PostedRef*>(user_data);
  Signal signal;
  signal.sender = sender != nullptr ? sender : "";
  if (g_strcmp0(member, "ActionInvoked") == 0 && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
    const gchar* action = nullptr;
    g_variant_get(parameters, "(u&s)", &signal.id, &action);
    signal.action = action;
  } else if (g_strcmp0(member, "NotificationClosed") == 0 && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
    guint32 reason = 0;
    g_variant_get(parameters, "(uu)", &signal.id, &reason);
    signal.closed = true;
  } else {
    return;
  }
  if (!posted->known) {
    if (posted->early.size() < kMaxEarlySignals) posted->early.push_back(std::move(signal));
    return;
  }
  deliver(posted, signal);
}

void free_posted_ref(gpointer user_data) { delete static_cast<PostedRef*>(user_data); }

guint subscribe(const PostedRef& posted, const char* member) {
  return g_dbus_connection_signal_subscribe(posted->connection.get(), kService, kInterface, member, kPath, nullptr,
                                            G_DBUS_SIGNAL_FLAGS_NONE, &on_signal, new PostedRef(posted),
                                            &free_posted_ref);
}

struct Start {
  Notification notification;
  std::function<void()> on_default_action;
  std::function<void(Outcome)> done;
  glib::Object<GDBusConnection> connection;  // once the bus is there
};

// True when the service's answer to GetCapabilities lists "body-markup"; a failed query counts as no.
bool reads_body_markup(GVariant* capabilities) {
  if (capabilities == nullptr || !g_variant_is_of_type(capabilities, G_VARIANT_TYPE("(as)"))) return false;
  GVariantIter* iter = nullptr;
  g_variant_get(capabilities, "(as)", &iter);
  bool found = false;
  const gchar* capability = nullptr;
  while (g_variant_iter_loop(iter, "&s", &capability)) {
    if (g_strcmp0(capability, "body-markup") == 0) found = true;
  }
  g_variant_iter_free(iter);
  return found;
}

struct Call {
  PostedRef posted;
  std::function<void(Outcome)> done;
};

void on_reply(GObject* source, GAsyncResult* result, gpointer user_data) {
  std::unique_ptr<Call> call(static_cast<Call*>(user_data));
  Posted& posted = *call->posted;
  glib::ErrorSlot error;
  glib::Object<GDBusMessage> reply(
      g_dbus_connection_send_message_with_reply_finish(G_DBUS_CONNECTION(source), result, error.out()));
  if (!reply || g_dbus_message_to_gerror(reply.get(), error.out())) {
    unsubscribe(posted);
    call->done(std::unexpected(message_of(error)));
    return;
  }
  GVariant* body = g_dbus_message_get_body(reply.get());
  if (body == nullptr || !g_variant_is_of_type(body, G_VARIANT_TYPE("(u)"))) {
    unsubscribe(posted);
    call->done(std::unexpected(std::string("the notification service gave an unexpected answer")));
    return;
  }
  g_variant_get(body, "(u)", &posted.id);
  const gchar* sender = g_dbus_message_get_sender(reply.get());
  posted.owner = sender != nullptr ? sender : "";
  posted.known = true;
  call->done({});
  for (const auto& signal : std::exchange(posted.early, {})) deliver(call->posted, signal);
}

void post(std::unique_ptr<Start> start, bool body_markup) {
  auto posted = std::make_shared<Posted>();
  posted->connection = std::move(start->connection);
  posted->on_default_action = std::move(start->on_default_action);
  // Subscribed before the call, so that a click reported at once is not missed.
  posted->action_subscription = subscribe(posted, "ActionInvoked");
  posted->closed_subscription = subscribe(posted, "NotificationClosed");

  // A service with the "body-markup" capability reads the body as markup (a small subset of XML), so that
  // "<b>" turns bold and "<Ctrl>" vanishes: escaped, the text is shown as it was given.
  const Notification& n = start->notification;
  const std::string body = body_markup ? encoding::xml_escape(n.body) : n.body;
  GVariantBuilder actions;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  g_variant_builder_add(&actions, "s", "default");
  g_variant_builder_add(&actions, "s", "Open");
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  if (!n.desktop_entry.empty()) {
    g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(n.desktop_entry.c_str()));
  }
  glib::Object<GDBusMessage> message(g_dbus_message_new_method_call(kService, kPath, kInterface, "Notify"));
  g_dbus_message_set_body(message.get(), g_variant_new("(susssasa{sv}i)", n.app_name.c_str(), 0u, n.app_icon.c_str(),
                                                       n.title.c_str(), body.c_str(), &actions, &hints, -1));
  g_dbus_connection_send_message_with_reply(posted->connection.get(), message.get(), G_DBUS_SEND_MESSAGE_FLAGS_NONE,
                                            kCallTimeoutMs, nullptr, nullptr, &on_reply,
                                            new Call{posted, std::move(start->done)});
}

void on_capabilities(GObject* source, GAsyncResult* result, gpointer user_data) {
  std::unique_ptr<Start> start(static_cast<Start*>(user_data));
  glib::ErrorSlot error;
  const glib::Variant capabilities(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, error.out()));
  if (!capabilities) os::log::ignored("ask the notification service what it can do", message_of(error));
  post(std::move(start), reads_body_markup(capabilities.get()));
}

void on_bus(GObject*, GAsyncResult* result, gpointer user_data) {
  std::unique_ptr<Start> start(static_cast<Start*>(user_data));
  glib::ErrorSlot error;
  start->connection.reset(g_bus_get_finish(result, error.out()));
  if (!start->connection) {
    start->done(std::unexpected(message_of(error)));
    return;
  }
  // Asked for every notification: the service may have been replaced since the last one.
  GDBusConnection* connection = start->connection.get();
  g_dbus_connection_call(connection, kService, kPath, kInterface, "GetCapabilities", nullptr, G_VARIANT_TYPE("(as)"),
                         G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &on_capabilities, start.release());
}

bool valid_text(const std::string& text) {
  return text.find('\0') == std::string::npos &&
         g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr);
}

}  // namespace

void show(Notification notification, std::function<void()> on_default_action, std::function<void(Outcome)> done) {
  expect_glib_main_thread();
  const Notification& n = notification;
  for (const std::string* text : {&n.app_name, &n.app_icon, &n.desktop_entry, &n.title, &n.body}) {
    if (!valid_text(*text)) {
      done(std::unexpected(std::string("the notification text is not valid UTF-8")));
      return;
    }
  }
  g_bus_get(G_BUS_TYPE_SESSION, nullptr, &on_bus,
            new Start{std::move(notification), std::move(on_default_action), std::move(done), nullptr});
}

}  // namespace vp::shell::notification
