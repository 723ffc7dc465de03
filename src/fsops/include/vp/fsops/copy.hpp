// Copying a workspace into a new, empty folder, every file read back and compared with its source.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "vp/fsops/errors.hpp"
#include "vp/os/fs.hpp"

namespace vp::fsops {

// Files written and verified, and the sum of their sizes as read from the source.
struct CopyResult {
  std::uint64_t files = 0;
  std::uint64_t bytes = 0;
  friend bool operator==(const CopyResult&, const CopyResult&) = default;
};

// Copies the data file and the two game folders of `src` into `dst`, which must be missing or hold only
// ignorable names and must neither lie inside `src` nor contain it. Not undone on failure.
[[nodiscard]] CodedResult<CopyResult> copy_workspace(const std::string& src, const std::string& dst);

// Copies a folder with everything in it, following folder links. A link to a folder that is being
// copied or filled (the folder itself or one above it, on either side) is not followed and nothing is
// made for it; copy_workspace counts the workspace and the destination among those.
[[nodiscard]] CodedResult<void> copy_tree_verified(const os::Path& source, const os::Path& target,
                                                   CopyResult& counters);

// Writes the source's bytes to a new target (never overwriting), reads it back and compares. The target's
// folder is left for the caller to flush once, after all its files.
[[nodiscard]] CodedResult<void> copy_file_verified(const os::Path& source, const os::Path& target,
                                                   CopyResult& counters);

void to_json(nlohmann::ordered_json& json, const CopyResult& result);

}  // namespace vp::fsops
