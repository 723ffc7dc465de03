// The window facility: private to the shell, which adds it to every desktop application.
#pragma once

#include <memory>

#include "vp/shell/app.hpp"

namespace vp::shell {

class GtkApp;

// Commands act on the calling page's own window: its queries, "window|close", "window|destroy" and the
// maximize toggle. Sizes and positions are answered in physical pixels.
[[nodiscard]] std::unique_ptr<Facility> make_window_facility(GtkApp& app);

}  // namespace vp::shell
