// Message boxes on GTK: private to the shell.
#pragma once

#include <gtk/gtk.h>

#include <functional>

#include "vp/shell/app.hpp"

namespace vp::shell {

// Main thread. Shows the box without waiting for it: modal for `parent`, or a window of its own when
// `parent` is nullptr. `done` runs once on the main thread when the box closes: true for OK; false for
// Cancel, Esc and the close button.
void show_message_box(GtkWindow* parent, const MessageBox& box, std::function<void(bool ok)> done);

}  // namespace vp::shell
