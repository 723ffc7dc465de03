// The dialog facility of the desktop shell: message boxes and file pickers for the page ("dialog|message",
// "dialog|open", "dialog|save"); what it reads and answers is in vp/shell/dialog_args.hpp.
#pragma once

#include <memory>

#include "vp/shell/builder.hpp"

namespace vp::shell {

// Dialogs are shown on the main thread for the calling window and answered when the user closes them; the
// event loop keeps running meanwhile. Given to Builder::facility, which makes it for the application.
[[nodiscard]] std::unique_ptr<Facility> make_dialog_facility(GtkApp& app);

}  // namespace vp::shell
