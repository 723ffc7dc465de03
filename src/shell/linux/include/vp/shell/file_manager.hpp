// The desktop's file manager over D-Bus (org.freedesktop.FileManager1 on the session bus), the Linux form
// of os::set_file_manager's request.
#pragma once

#include "vp/os/file_manager.hpp"

namespace vp::shell {

// ShowFolders or ShowItems of the absolute path; true once the request is on its way.
[[nodiscard]] bool ask_file_manager(os::Shown what, const os::Path& absolute);

}  // namespace vp::shell
