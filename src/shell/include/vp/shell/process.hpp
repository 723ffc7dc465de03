// The process: fatal failures, the application's data folder, and the process facility ("process|restart").
#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "vp/shell/app.hpp"

namespace vp::shell {

// Writes the message and a line break to the standard error stream and aborts the process.
[[noreturn]] void fatal(std::string_view message);

// Ends the process with that code once the file writes in flight have finished (at most 10 s; the files of
// one that has not are removed) and the standard streams are flushed.
[[noreturn]] void end_process(int code);

// The per-user data folder of the application: the user data folder joined with the identifier.
[[nodiscard]] std::expected<std::filesystem::path, std::string> user_app_data_dir(std::string_view identifier);

// Replaces the process with a new run of that executable, without arguments, once the file writes in
// flight have finished as for end_process. Returns only on failure; no file write starts after it.
[[nodiscard]] std::string reexec(const std::filesystem::path& executable);

// "process|restart": answers null, then restarts the application.
[[nodiscard]] std::unique_ptr<Facility> make_process_facility();

}  // namespace vp::shell
