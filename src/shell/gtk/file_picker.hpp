// File pickers on GTK: private to the shell.
#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vp/shell/dialog_args.hpp"
#include "vp/shell/ipc.hpp"

namespace vp::shell {

// Main thread. Shows a picker without waiting for it: modal for `parent`, or a window of its own when
// `parent` is nullptr. `responder` gets dialog::open_answer of what was chosen when the picker closes.
void pick(GtkWindow* parent, GtkFileChooserAction action, const std::optional<std::string>& title, bool multiple,
          const std::vector<dialog::Filter>& filters, const std::optional<std::string>& default_path,
          std::shared_ptr<Responder> responder);

namespace dialog {

// Whether the picker lists a file of that name under the filter.
[[nodiscard]] bool filter_shows(const Filter& filter, std::string_view file_name);

}  // namespace dialog
}  // namespace vp::shell
