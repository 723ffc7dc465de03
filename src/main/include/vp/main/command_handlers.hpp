// The program's commands, listed by the file that defines them; each file holds its commands' argument
// structs, handlers and lines of the table (see command<>() in dispatch.hpp).
#pragma once

#include <span>

#include "vp/main/dispatch.hpp"

namespace vp::main {

[[nodiscard]] std::span<const CommandEntry> startup_commands();  // commands_startup.cpp
[[nodiscard]] std::span<const CommandEntry> update_commands();   // commands_update.cpp
[[nodiscard]] std::span<const CommandEntry> file_commands();     // commands_files.cpp
[[nodiscard]] std::span<const CommandEntry> folder_commands();   // commands_folders.cpp

}  // namespace vp::main
