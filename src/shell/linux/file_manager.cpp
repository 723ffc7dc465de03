#include "vp/shell/file_manager.hpp"

#include <gio/gio.h>

#include "vp/shell/glib.hpp"

namespace vp::shell {
namespace {

constexpr const char* kService = "org.freedesktop.FileManager1";
constexpr const char* kObject = "/org/freedesktop/FileManager1";
constexpr int kBusTimeoutMs = 5000;
constexpr int kStartTimeoutMs = 25000;  // the bus's own limit for starting a service

using Connection = glib::Object<GDBusConnection>;

// A connection of our own rather than the process-wide one, so that the bus in use is the one the
// environment names now.
Connection open_session_bus() {
  glib::ErrorSlot error;
  glib::Text address(g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, error.out()));
  if (!address) return nullptr;
  auto flags = static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                 G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
  return Connection(g_dbus_connection_new_for_address_sync(address.get(), flags, nullptr, nullptr, error.out()));
}

glib::Variant bus_call(GDBusConnection* connection, const char* method, GVariant* args, const char* reply_type,
                       int timeout_ms) {
  glib::ErrorSlot error;
  return glib::Variant(g_dbus_connection_call_sync(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                   "org.freedesktop.DBus", method, args, G_VARIANT_TYPE(reply_type),
                                                   G_DBUS_CALL_FLAGS_NONE, timeout_ms, nullptr, error.out()));
}

// Running now, or started by the bus and owning its name once this answers. A request that only
// triggered the start could be dropped when our connection closes before the service is up.
bool file_manager_running(GDBusConnection* connection) {
  if (auto owned = bus_call(connection, "NameHasOwner", g_variant_new("(s)", kService), "(b)", kBusTimeoutMs)) {
    gboolean has_owner = FALSE;
    g_variant_get(owned.get(), "(b)", &has_owner);
    if (has_owner) return true;
  }
  return bus_call(connection, "StartServiceByName", g_variant_new("(su)", kService, 0u), "(u)", kStartTimeoutMs) !=
         nullptr;
}

// Sends the request without asking for a reply; true once it is on its way to the file manager.
bool file_manager_request(const char* method, const os::Path& path) {
  glib::Text uri(g_filename_to_uri(path.c_str(), nullptr, nullptr));
  if (!uri) return false;
  Connection connection = open_session_bus();
  bool sent = false;
  if (connection && file_manager_running(connection.get())) {
    GVariantBuilder uris;
    g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
    g_variant_builder_add(&uris, "s", uri.get());
    // Without a callback the call goes out flagged as expecting no reply.
    g_dbus_connection_call(connection.get(), kService, kObject, kService, method, g_variant_new("(ass)", &uris, ""),
                           nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
    glib::ErrorSlot error;
    sent = g_dbus_connection_flush_sync(connection.get(), nullptr, error.out()) != FALSE;
  }
  if (connection) g_dbus_connection_close_sync(connection.get(), nullptr, nullptr);
  return sent;
}

}  // namespace

bool ask_file_manager(os::Shown what, const os::Path& absolute) {
  return file_manager_request(what == os::Shown::folder ? "ShowFolders" : "ShowItems", absolute);
}

}  // namespace vp::shell
