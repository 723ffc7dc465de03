/*
 * Answers the window facility's commands about the calling page's own window. handle looks the
 * caller's window up by label, replies to "close" and "destroy" before acting on them, and hands
 * every other command to query. query tries the window's own state first, then what surrounds it,
 * then the mobile-only names and the maximize toggle, and otherwise replies that the command is
 * unhandled. The helpers multiply GTK's logical pixels by an integer scale factor and pack sizes,
 * positions and monitors into JSON objects.
 */
#include "window_facility.hpp"

#include <gtk/gtk.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>

#include "gtk_app.hpp"
#include "gtk_window.hpp"
#include "vp/encoding/encoding.hpp"
#include "vp/shell/args.hpp"
#include "vp/shell/glib.hpp"
#include "vp/shell/router.hpp"

namespace vp::shell {
namespace {

Json size_json(double width, double height) { return Json{{"width", width}, {"height", height}}; }
Json position_json(double x, double y) { return Json{{"x", x}, {"y", y}}; }

// A null monitor gives JSON null. Geometry and work area come in logical pixels and are multiplied
// by the monitor's own scale, so a 1920x1080 area at scale 2 reports 3840x2160. The name is the
// monitor's model, or null when GDK has none.
Json monitor_json(GdkMonitor* monitor) {
  if (monitor == nullptr) return Json(nullptr);
  const double scale = gdk_monitor_get_scale_factor(monitor);
  GdkRectangle area{};
  GdkRectangle work{};
  gdk_monitor_get_geometry(monitor, &area);
  gdk_monitor_get_workarea(monitor, &work);
  const char* model = gdk_monitor_get_model(monitor);
  return Json{
      {"name", model != nullptr ? Json(model) : Json(nullptr)},
      {"size", size_json(area.width * scale, area.height * scale)},
      {"position", position_json(area.x * scale, area.y * scale)},
      {"workArea",
       {{"size", size_json(work.width * scale, work.height * scale)},
        {"position", position_json(work.x * scale, work.y * scale)}}},
      {"scaleFactor", scale},
  };
}

// The name is lowered in ASCII first, so "Adwaita-Dark" and "Theme:DARK" both count as dark.
bool ends_with_dark(std::string_view theme_name) {
  const std::string name = encoding::lower_ascii(theme_name);
  return name.ends_with("-dark") || name.ends_with(":dark");
}

// The answer is dark when the prefer-dark setting is on or the theme name has a dark suffix. It
// falls back to "light" when there are no default settings or the name is null.
std::string theme() {
  GtkSettings* settings = gtk_settings_get_default();
  if (settings == nullptr) return "light";
  gboolean prefer_dark = FALSE;
  gchar* name = nullptr;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name", &name, nullptr);
  const glib::Text theme_name(name);
  const bool dark = prefer_dark != FALSE || (theme_name && ends_with_dark(theme_name.get()));
  return dark ? "dark" : "light";
}

// The window's frame on the screen (decorations included) in logical pixels; the client area while the
// window has never been shown.
GdkRectangle outer_rect(GtkWindow* window) {
  GdkRectangle rect{};
  // Once the window is realized, its frame extents include the decorations. Before that, only
  // GtkWindow's own position and size are available.
  if (GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window)); gdk != nullptr) {
    gdk_window_get_frame_extents(gdk, &rect);
    return rect;
  }
  gtk_window_get_position(window, &rect.x, &rect.y);
  gtk_window_get_size(window, &rect.width, &rect.height);
  return rect;
}

// The client area's origin in root coordinates once the window is realized. Until then it is the
// window's position.
GdkPoint inner_origin(GtkWindow* window) {
  GdkPoint origin{};
  if (GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window)); gdk != nullptr) {
    gdk_window_get_origin(gdk, &origin.x, &origin.y);
  } else {
    gtk_window_get_position(window, &origin.x, &origin.y);
  }
  return origin;
}

// An unrealized window has an empty state, so is_minimized and is_fullscreen answer false for it.
GdkWindowState state_of(GtkWindow* window) {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  return gdk != nullptr ? gdk_window_get_state(gdk) : GdkWindowState{};
}

// One entry per monitor, in the display's own order; a null monitor becomes null.
Json all_monitors(GdkDisplay* display) {
  Json list = Json::array();
  for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
    list.push_back(monitor_json(gdk_display_get_monitor(display, i)));
  }
  return list;
}

// The monitor whose area holds the physical point, or null.
Json monitor_at(GdkDisplay* display, double x, double y) {
  for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
    GdkMonitor* monitor = gdk_display_get_monitor(display, i);
    const double scale = gdk_monitor_get_scale_factor(monitor);
    GdkRectangle area{};
    gdk_monitor_get_geometry(monitor, &area);
    // Bounds are half-open and scaled to physical pixels. A monitor at x=0, width 1920 and scale 1
    // holds x from 0 up to 1919.x, so x=1920 goes to its neighbour. The first monitor that matches
    // wins.
    if (x >= area.x * scale && x < (area.x + area.width) * scale && y >= area.y * scale &&
        y < (area.y + area.height) * scale) {
      return monitor_json(monitor);
    }
  }
  return Json(nullptr);
}

// A missing key keeps arg_value's error. Any JSON number, whole numbers included, is read as a
// double; anything else fails with "expected a number".
std::expected<double, std::string> arg_number(const InvokeRequest& request, std::string_view key) {
  auto value = arg_value(request, key);
  if (!value) return std::unexpected(value.error());
  if (!value->is_number()) return std::unexpected(invalid_args_text(request.name, key, "expected a number"));
  return value->get<double>();
}

// The window's own size, position and state; nothing for a command that asks about anything else.
std::optional<Reply> window_query(GtkWindow* window, const WindowSettings& settings, std::string_view command) {
  GtkWidget* widget = GTK_WIDGET(window);
  // The widget's integer scale factor is applied to every size and position this function answers.
  const double scale = gtk_widget_get_scale_factor(widget);
  if (command == "scale_factor") return Json(scale);
  if (command == "inner_size") {
    int width = 0, height = 0;
    gtk_window_get_size(window, &width, &height);
    return size_json(width * scale, height * scale);
  }
  if (command == "outer_size") {
    const GdkRectangle rect = outer_rect(window);
    return size_json(rect.width * scale, rect.height * scale);
  }
  if (command == "inner_position") {
    const GdkPoint origin = inner_origin(window);
    return position_json(origin.x * scale, origin.y * scale);
  }
  if (command == "outer_position") {
    const GdkRectangle rect = outer_rect(window);
    return position_json(rect.x * scale, rect.y * scale);
  }
  if (command == "is_visible") return Json(gtk_widget_get_visible(widget) != FALSE);
  if (command == "is_maximized") return Json(gtk_window_is_maximized(window) != FALSE);
  if (command == "is_minimized") return Json((state_of(window) & GDK_WINDOW_STATE_ICONIFIED) != 0);
  if (command == "is_fullscreen") return Json((state_of(window) & GDK_WINDOW_STATE_FULLSCREEN) != 0);
  if (command == "is_focused") return Json(gtk_window_is_active(window) != FALSE);
  if (command == "is_resizable") return Json(gtk_window_get_resizable(window) != FALSE);
  if (command == "is_decorated") return Json(gtk_window_get_decorated(window) != FALSE);
  if (command == "is_closable") return Json(gtk_window_get_deletable(window) != FALSE);
  if (command == "is_enabled") return Json(gtk_widget_get_sensitive(widget) != FALSE);
  // GTK has no getters for these; nothing changes them after the window is built.
  if (command == "is_maximizable") return Json(settings.maximizable);
  if (command == "is_minimizable") return Json(settings.minimizable);
  if (command == "is_always_on_top") return Json(settings.always_on_top);
  if (command == "title") {
    // A window without a title answers the empty text, not null.
    const char* title = gtk_window_get_title(window);
    return Json(title != nullptr ? title : "");
  }
  // No reply here lets query try the next group of commands.
  return std::nullopt;
}

// What surrounds the window: the theme, the program's windows, the monitors and the pointer; nothing for a
// command that asks about anything else.
std::optional<Reply> surroundings_query(GtkApp& app, GtkWidget* widget, std::string_view command,
                                        const InvokeRequest& request) {
  GdkDisplay* display = gtk_widget_get_display(widget);
  if (command == "theme") return Json(theme());
  if (command == "get_all_windows") return Json(app.window_labels());
  if (command == "available_monitors") return all_monitors(display);
  if (command == "primary_monitor") return monitor_json(gdk_display_get_primary_monitor(display));
  if (command == "current_monitor") {
    GdkWindow* gdk = gtk_widget_get_window(widget);
    // Null until the window is realized, as GDK can only place a GdkWindow on a monitor.
    return gdk != nullptr ? monitor_json(gdk_display_get_monitor_at_window(display, gdk)) : Json(nullptr);
  }
  if (command == "monitor_from_point") {
    // The point is taken in physical pixels, the same units monitor_at compares against.
    auto x = arg_number(request, "x");
    if (!x) return reply_error(x.error());
    auto y = arg_number(request, "y");
    if (!y) return reply_error(y.error());
    return monitor_at(display, *x, *y);
  }
  if (command == "cursor_position") {
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    // The pointer's position in root coordinates is scaled by the window's factor, not the factor
    // of the monitor under the pointer.
    if (pointer == nullptr) return reply_error("no pointer device");
    int x = 0, y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    const double scale = gtk_widget_get_scale_factor(widget);
    return position_json(x * scale, y * scale);
  }
  return std::nullopt;
}

// The order matters only for the fallback: the window's own queries, then its surroundings, then
// the names below. A command none of them knows gets the unhandled-command error.
Reply query(GtkApp& app, GtkWebviewWindow& owner, std::string_view command, const InvokeRequest& request) {
  GtkWindow* window = owner.gtk_window();
  const WindowSettings& settings = owner.settings();
  if (auto reply = window_query(window, settings, command)) return std::move(*reply);
  if (auto reply = surroundings_query(app, GTK_WIDGET(window), command, request)) return std::move(*reply);
  // Windows of mobile systems only: an Android activity, an iOS scene.
  if (command == "activity_name") return reply_error("Command " + request.name + " is only available on Android");
  if (command == "scene_identifier") return reply_error("Command " + request.name + " is only available on iOS");
  if (command == "internal_toggle_maximize") {
    // A window that is not maximizable or not resizable is left as it is. The call still answers
    // null.
    if (settings.maximizable && gtk_window_get_resizable(window)) {
      if (gtk_window_is_maximized(window)) {
        gtk_window_unmaximize(window);
      } else {
        gtk_window_maximize(window);
      }
    }
    return Json(nullptr);
  }
  return reply_error(unhandled_text(request.name));
}

class WindowFacility final : public Facility {
 public:
  explicit WindowFacility(GtkApp& app) : app_(app) {}  // the application owns its facilities

  std::string_view name() const override { return "window"; }

  void handle(const AppHandle& /*app*/, std::string_view command, InvokeRequest request) override {
    // The caller's label may name a window that has already been removed, or one whose GtkWindow
    // is gone. Both are answered with an error before any command runs.
    expect_main_thread(app_);
    auto owner = app_.window_by_label(request.caller.label);
    if (!owner || owner->gtk_window() == nullptr) {
      request.responder.respond(reply_error("the calling window has been destroyed"));
      return;
    }
    if (command == "close") {
      // The reply goes out before the window closes or is destroyed, so the page receives its
      // answer while its web view still exists.
      request.responder.respond(Json(nullptr));
      owner->request_close();
    } else if (command == "destroy") {
      request.responder.respond(Json(nullptr));
      // Destroys the window outright, where close goes through request_close.
      owner->destroy();
    } else {
      request.responder.respond(query(app_, *owner, command, request));
    }
  }

 private:
  GtkApp& app_;
};

}  // namespace

// Gives the window facility to its caller. It keeps a reference to the application, which must
// outlive it.
std::unique_ptr<Facility> make_window_facility(GtkApp& app) { return std::make_unique<WindowFacility>(app); }

}  // namespace vp::shell
