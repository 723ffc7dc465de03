// The one whole-file write of the file service: a flushed temporary file in the target's folder, renamed
// over the target, then a size check. Readers see the old file or the whole new one.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "vp/fsops/errors.hpp"
#include "vp/os/fs.hpp"

namespace vp::fsops {

enum class Overwrite { forbidden, allowed };

[[nodiscard]] Outcome<void> write_file_atomic(const os::Path& target, std::span<const std::uint8_t> bytes,
                                              Overwrite overwrite);

// The temporary file's name for a target's final name: ".<name>.<pid>-<ns>.vptmp".
[[nodiscard]] std::string temporary_name(std::string_view final_name, std::uint32_t pid, std::uint64_t time_ns);

}  // namespace vp::fsops
