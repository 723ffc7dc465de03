// The identity of a file system object: its device and inode.
#pragma once

#include <cstdint>

#include "vp/os/error.hpp"
#include "vp/os/fs.hpp"

namespace vp::os {

struct FileId {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  friend bool operator==(const FileId&, const FileId&) = default;
  friend auto operator<=>(const FileId&, const FileId&) = default;
};

// Follows symbolic links.
[[nodiscard]] Result<FileId> file_id(const Path& path);

}  // namespace vp::os
