/*
 * Reads a file's permission bits by path through stat, and sets them on an already open descriptor
 * through fchmod.
 */
#include "vp/os/file_mode.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <string>

namespace vp::os {

Result<std::uint32_t> file_mode(const Path& path) {
  if (auto ok = refuse_nul(path); !ok) return std::unexpected(ok.error());
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::unexpected(error_from_errno(errno));
  // The mask 07777 drops the file type bits and keeps the permission, set-id and sticky bits.
  return static_cast<std::uint32_t>(st.st_mode & 07777);
}

Status set_file_mode(const File& file, std::uint32_t mode) {
  if (::fchmod(file.fd(), static_cast<mode_t>(mode & 07777)) != 0) return std::unexpected(error_from_errno(errno));
  return {};
}

}  // namespace vp::os
