/*
 * Reads and writes files the user picked outside the workspace, and asks the desktop's file
 * manager to show a folder or a workspace entry, with each failure as a coded error. reveal_file
 * checks that the relative path stays under the root before testing that the entry exists.
 */
#include "vp/fsops/external.hpp"

#include "fail.hpp"
#include "vp/fsops/atomic_write.hpp"
#include "vp/fsops/paths.hpp"
#include "vp/os/file_manager.hpp"

namespace vp::fsops {

CodedResult<os::Bytes> read_external(const std::string& path) {
  auto bytes = os::read_file(os::Path(path));
  if (!bytes) return fail_io(bytes.error(), "read " + path);
  return std::move(*bytes);
}

CodedResult<void> write_external(const std::string& path, const os::WriteSource& content) {
  return write_file_atomic(os::Path(path), content, os::Overwrite::allowed);
}

CodedResult<void> open_folder(const std::string& path) {
  const os::Path folder(path);
  // The folder is created only when no metadata can be read; a file already at the path is handed
  // to show_folder as it is.
  if (!os::metadata(folder)) {
    if (auto made = os::create_dir_all(folder); !made) {
      return fail_io(made.error(), "folder not available");
    }
  }
  if (auto shown = os::show_folder(folder); !shown) return fail_io(shown.error(), "open folder");
  return {};
}

CodedResult<void> reveal_file(std::string_view root, std::string_view rel) {
  auto path = resolve_workspace_path(root, rel);
  if (!path) return std::unexpected(path.error());
  if (!os::metadata(*path)) return fail(Code::NOT_FOUND, std::string(rel) + " not found");
  if (auto shown = os::show_item(*path); !shown) return fail_io(shown.error(), "show file");
  return {};
}

}  // namespace vp::fsops
