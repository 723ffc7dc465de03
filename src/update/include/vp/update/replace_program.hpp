// Putting a verified package in place of the program file.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>

#include "vp/os/fs.hpp"

namespace vp::update {

// Writes the bytes to a new file next to `target`, flushes it, gives it the target's permissions and
// renames it over the target, then flushes the folder. The old file stays until the rename succeeds;
// on any failure the target is unchanged and the new file is removed. When the folder may not be changed by
// this account, or is read-only, the failure says so in a player's words with the folder and what to do
// instead; other failures name the step and the system's text.
[[nodiscard]] std::expected<void, std::string> replace_executable(const os::Path& target,
                                                                  std::span<const std::uint8_t> bytes);

}  // namespace vp::update
