// The window manager's frame around a window: private to the shell.
#pragma once

#include <gtk/gtk.h>

#include "vp/shell/window_fit.hpp"

namespace vp::shell {

// Main thread, before `window` is first shown (this realizes it): the frame the window manager will put
// around it, in GTK's logical pixels, so that the window is sized and placed once, frame and all. None
// where no window manager answers: none running (nothing frames the window then), or not on X11.
[[nodiscard]] Extents frame_extents(GtkWidget* window);

}  // namespace vp::shell
