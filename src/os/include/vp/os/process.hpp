// The running process, its folders, and starting other programs.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vp/os/error.hpp"
#include "vp/os/fs.hpp"

namespace vp::os {

[[nodiscard]] std::uint32_t process_id();

// Nanoseconds since 1970-01-01 UTC from the precise system clock; 0 before 1970.
[[nodiscard]] std::uint64_t system_time_ns();

// The running executable's full path.
[[nodiscard]] Result<Path> executable_path();

// The per-user data folder ($XDG_DATA_HOME, else ~/.local/share).
[[nodiscard]] Result<Path> user_data_dir();

// Starts a program with arguments, not waited for; the child is reaped in the background so that no
// zombie remains. It gets the standard streams and nothing else of this process: no other descriptor, no
// signal handling, no blocked signal. Fails when the program cannot be started (exec failure included).
[[nodiscard]] Status start_program(const Path& program, const std::vector<std::string>& args);

// A restart runs the program anew in the same process, which keeps the children of the run before (its web
// engine's processes, a started program): they are reaped in the background as they end, so that none
// stays a zombie. Called first thing, before this run starts a child of its own.
void reap_inherited_children();

// Searches PATH for a program name.
[[nodiscard]] std::optional<Path> find_program(const std::string& name);

}  // namespace vp::os
