#include "vp/os/file_manager.hpp"

#include <atomic>
#include <cerrno>
#include <system_error>

#include "vp/os/process.hpp"

namespace vp::os {
namespace {

std::atomic<FileManagerRequest> installed{nullptr};

// A file URI needs an absolute path; a relative one is taken against the working folder. Absolute, a
// path can never be read as an option of xdg-open either.
Path absolute_of(const Path& path) {
  std::error_code ec;
  Path out = std::filesystem::absolute(path, ec);
  return ec ? path : out;
}

bool file_manager_request(Shown what, const Path& path) {
  FileManagerRequest request = installed.load();
  return request != nullptr && request(what, path);
}

Status xdg_open(const Path& path) {
  auto program = find_program("xdg-open");
  if (!program) return std::unexpected(error_from_errno(ENOENT));
  return start_program(*program, {path.native()});
}

}  // namespace

void set_file_manager(FileManagerRequest request) { installed.store(request); }

Status show_folder(const Path& folder) {
  if (auto ok = refuse_nul(folder); !ok) return ok;
  Path full = absolute_of(folder);
  if (file_manager_request(Shown::folder, full)) return {};
  return xdg_open(full);
}

Status show_item(const Path& item) {
  if (auto ok = refuse_nul(item); !ok) return ok;
  Path full = absolute_of(item);
  if (file_manager_request(Shown::item, full)) return {};
  // A trailing separator leaves an empty last name; the item is then the folder before it.
  Path named = full.has_filename() ? full : full.parent_path();
  return xdg_open(named.parent_path());
}

}  // namespace vp::os
