/*
 * Identifies a path's object by the device and inode from stat, which follows links; a path
 * holding NUL fails before the call.
 */
#include "vp/os/file_id.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <string>

namespace vp::os {

Result<FileId> file_id(const Path& path) {
  if (auto ok = refuse_nul(path); !ok) return std::unexpected(ok.error());
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return std::unexpected(error_from_errno(errno));
  return FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

}  // namespace vp::os
