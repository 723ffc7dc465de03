// Testing, creating, listing, renaming and removing files and folders inside a workspace folder.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "vp/fsops/errors.hpp"

namespace vp::fsops {

// One entry of a folder listing, as the listing records it.
struct DirEntry {
  std::string name;        // UTF-8, U+FFFD for bytes that are not
  bool is_dir = false;     // a link to a folder is not a folder here
  std::uint64_t size = 0;  // folders carry 0
};

// True when the joined path's metadata can be read (links followed); never fails on file-system state.
[[nodiscard]] CodedResult<bool> path_exists(std::string_view root, std::string_view rel);
// Creates the folder with every missing parent; an existing folder is success.
[[nodiscard]] CodedResult<void> ensure_dir(std::string_view root, std::string_view rel);
// The whole listing, unsorted and unfiltered.
[[nodiscard]] CodedResult<std::vector<DirEntry>> list_dir(std::string_view root, std::string_view rel);
// Moves a file or folder; an existing target is never replaced and the target's folder never created.
[[nodiscard]] CodedResult<void> rename_file(std::string_view root, std::string_view from, std::string_view to);
// Deletes a file; refuses a folder; a missing file is success.
[[nodiscard]] CodedResult<void> remove_file(std::string_view root, std::string_view rel);
// Removes an empty folder; a missing folder is success.
[[nodiscard]] CodedResult<void> remove_empty_dir(std::string_view root, std::string_view rel);

// The page's form of a listing entry; a listing is the array of its entries.
void to_json(nlohmann::ordered_json& json, const DirEntry& entry);

}  // namespace vp::fsops
