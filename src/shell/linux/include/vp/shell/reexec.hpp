// Replacing the process with a new run of the program.
#pragma once

#include <filesystem>
#include <string>

namespace vp::shell {

// Replaces the process with a new run of that executable, without arguments, once the file writes in
// flight have finished (end_file_writes). Returns only on failure, with the system's text, or with an empty
// text when the end was forced meanwhile (forced_end.hpp); no file write starts after it.
[[nodiscard]] std::string reexec(const std::filesystem::path& executable);

}  // namespace vp::shell
