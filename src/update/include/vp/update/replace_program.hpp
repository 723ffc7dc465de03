// Replacing the program file with a verified package.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>

#include "vp/os/fs.hpp"

namespace vp::update {

// Puts the bytes in the target's place with the careful write of vp/os/atomic_write.hpp, the new file
// given the target's permission bits: the old file stays until the rename succeeds, and on any failure the
// target is unchanged and the new file removed. When the folder may not be changed by this account, or is
// read-only, the failure says so in a player's words with the folder and what to do instead; other
// failures name the step and the system's text.
[[nodiscard]] std::expected<void, std::string> replace_executable(const os::Path& target,
                                                                  std::span<const std::uint8_t> bytes);

}  // namespace vp::update
