// The running process, its folders, and starting other programs.
#pragma once

#include <chrono>
#include <cstdint>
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
// zombie remains. Fails when the program cannot be started (exec failure included).
[[nodiscard]] Status start_program(const Path& program, const std::vector<std::string>& args);

// Searches PATH for a program name.
[[nodiscard]] std::optional<Path> find_program(const std::string& name);

}  // namespace vp::os
