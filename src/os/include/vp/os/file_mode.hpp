// Permission bits of files (read, write, execute, set-id, sticky).
#pragma once

#include <cstdint>

#include "vp/os/error.hpp"
#include "vp/os/fs.hpp"

namespace vp::os {

// The permission bits of a file, links followed.
[[nodiscard]] Result<std::uint32_t> file_mode(const Path& path);

// Sets the permission bits of an open file.
[[nodiscard]] Status set_file_mode(const File& file, std::uint32_t mode);

}  // namespace vp::os
