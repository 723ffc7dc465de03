// What a folder holds before it is opened or made a workspace: the data file, the game folders, the
// entries that count and the sub-folders that are workspaces themselves.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "vp/os/fs.hpp"

namespace vp::fsops {

inline constexpr std::string_view DATA_FILE_NAME = "velloran-planner.json";
inline constexpr std::array<std::string_view, 2> GAME_FOLDERS = {"Genshin Impact", "Honkai Star Rail"};
inline constexpr std::size_t INSPECT_ENTRY_LIMIT = 5000;
inline constexpr std::size_t CHILD_WORKSPACE_LIMIT = 20;

struct WorkspaceInspection {
  bool exists = false;
  bool is_dir = false;
  bool writable = false;
  bool has_json = false;
  bool has_genshin_dir = false;
  bool has_hsr_dir = false;
  std::uint64_t entry_count = 0;
  std::vector<std::string> child_workspaces;
};

// Names that never count: dot-names, "desktop.ini" and "thumbs.db" in any ASCII case.
[[nodiscard]] bool is_ignorable_name(std::string_view name);

// Reads the listing until the first name that counts; unreadable entries are skipped.
[[nodiscard]] bool has_meaningful_entry(os::DirReader& listing);

// Never fails: every file-system failure becomes a value of the answer.
[[nodiscard]] WorkspaceInspection inspect_workspace(const std::string& root);

void to_json(nlohmann::ordered_json& json, const WorkspaceInspection& inspection);

}  // namespace vp::fsops
