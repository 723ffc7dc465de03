// Xlib's headers define names such as None and Status, so they stay in this file.
#include "frame_extents.hpp"

#include <X11/Xatom.h>
#include <gdk/gdkx.h>

#include <chrono>
#include <optional>

namespace vp::shell {
namespace {

// A window manager answers within a few milliseconds; one that does not answer by then is left alone and
// the window goes without a frame in its sums.
constexpr std::chrono::milliseconds kAnswerWait{250};

std::optional<Extents> read_extents(Display* display, Window window, Atom property) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long left_over = 0;
  unsigned char* data = nullptr;
  const int status = XGetWindowProperty(display, window, property, 0, 4, False, XA_CARDINAL, &type, &format, &count,
                                        &left_over, &data);
  std::optional<Extents> found;
  if (status == Success && type == XA_CARDINAL && format == 32 && count == 4) {
    // Format 32 comes as longs, whatever their width.
    const auto* sides = reinterpret_cast<const long*>(data);
    found = Extents{.left = static_cast<int>(sides[0]),
                    .right = static_cast<int>(sides[1]),
                    .top = static_cast<int>(sides[2]),
                    .bottom = static_cast<int>(sides[3])};
  }
  if (data != nullptr) XFree(data);
  return found;
}

// Device pixels to logical ones, rounded up: the frame never takes less room than it does on the screen.
int logical(int device, int scale) { return device <= 0 ? 0 : (device + scale - 1) / scale; }

}  // namespace

Extents frame_extents(GtkWidget* window) {
  GdkDisplay* display = gtk_widget_get_display(window);
  if (!GDK_IS_X11_DISPLAY(display)) return {};
  // The window manager names what it does in _NET_SUPPORTED; without one nothing answers.
  if (gdk_x11_screen_supports_net_wm_hint(gtk_widget_get_screen(window),
                                          gdk_atom_intern_static_string("_NET_REQUEST_FRAME_EXTENTS")) == FALSE) {
    return {};
  }
  // The window manager judges the frame by the window's properties (its decorations, its type), which are
  // set when it is realized.
  gtk_widget_realize(window);
  GdkWindow* gdk_window = gtk_widget_get_window(window);
  Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
  const Window xwindow = GDK_WINDOW_XID(gdk_window);
  const Atom property = gdk_x11_get_xatom_by_name_for_display(display, "_NET_FRAME_EXTENTS");

  XEvent request{};
  request.xclient.type = ClientMessage;
  request.xclient.window = xwindow;
  request.xclient.message_type = gdk_x11_get_xatom_by_name_for_display(display, "_NET_REQUEST_FRAME_EXTENTS");
  request.xclient.format = 32;
  XSendEvent(xdisplay, DefaultRootWindow(xdisplay), False, SubstructureRedirectMask | SubstructureNotifyMask, &request);
  // The answer is the property on the window; each look is a round trip, so the request has gone out.
  const auto deadline = std::chrono::steady_clock::now() + kAnswerWait;
  std::optional<Extents> extents;
  while (!(extents = read_extents(xdisplay, xwindow, property)) && std::chrono::steady_clock::now() < deadline) {
    g_usleep(200);
  }
  if (!extents) return {};
  const int scale = gdk_window_get_scale_factor(gdk_window);
  return Extents{.left = logical(extents->left, scale),
                 .right = logical(extents->right, scale),
                 .top = logical(extents->top, scale),
                 .bottom = logical(extents->bottom, scale)};
}

}  // namespace vp::shell
