// Every command the shell's facilities know, spelled "facility|command". A call whose name names no
// facility of the shell is one of the program's own and goes to the command handler instead.
#pragma once

#include <span>
#include <string_view>

namespace vp::shell::names {

inline constexpr char kSeparator = '|';

struct FacilityCommands {
  std::string_view name;
  std::span<const std::string_view> commands;
  // The facility's default permission set ("<facility>:default"): a subset of commands.
  std::span<const std::string_view> default_set;
};

// Facilities and their commands. The window facility also knows commands that change the window
// (size, title, ...): they exist so that a refusal names them, and no permission set grants them.
// The process facility's default set holds exit, which the program does not grant.
[[nodiscard]] std::span<const FacilityCommands> facilities();

// True when the facility knows the command (full name "facility|command").
[[nodiscard]] bool is_known(std::string_view full_name);

// True when the name starts with one of the shell's facilities and "|": such a call is checked against
// the permission table, whatever its command. Any other name, "foo|bar" included, is the handler's.
[[nodiscard]] bool is_shell_command(std::string_view name);

}  // namespace vp::shell::names
