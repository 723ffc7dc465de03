// Showing folders and files in the desktop's file manager. The file manager is started, not waited
// for: what it does after it has started is never reported.
#pragma once

#include "vp/os/error.hpp"
#include "vp/os/fs.hpp"

namespace vp::os {

// org.freedesktop.FileManager1.ShowFolders on the session bus, else xdg-open of the folder.
[[nodiscard]] Status show_folder(const Path& folder);

// org.freedesktop.FileManager1.ShowItems (the item selected), else xdg-open of its parent folder.
[[nodiscard]] Status show_item(const Path& item);

}  // namespace vp::os
