// Showing folders and files in the desktop's file manager. The file manager is started, not waited
// for: what it does after it has started is never reported.
#pragma once

#include "vp/os/error.hpp"
#include "vp/os/fs.hpp"

namespace vp::os {

enum class Shown { folder, item };

// The desktop's own file manager, asked to show an absolute path (an item selected in its folder); true once
// the request is on its way. The desktop layer installs it at start-up; without it, or when it fails, the
// folder is opened with xdg-open.
using FileManagerRequest = bool (*)(Shown what, const Path& absolute);
void set_file_manager(FileManagerRequest request);

// The folder in the file manager, else xdg-open of the folder.
[[nodiscard]] Status show_folder(const Path& folder);

// The item selected in the file manager, else xdg-open of its parent folder.
[[nodiscard]] Status show_item(const Path& item);

}  // namespace vp::os
