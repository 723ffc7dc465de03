// Handing over to an installer file that the user chose.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace vp::update {

inline constexpr std::string_view kInstallerRefusal =
    "Choose a Velloran Planner installer (Velloran Planner_<version>_x64-setup.exe).";
inline constexpr std::string_view kInstallerStartFailed = "The installer could not be started: ";

// The final component of the path, with only A-Z lowered, starts with "velloran" and ends with
// "-setup.exe".
[[nodiscard]] bool installer_name_allowed(std::string_view path);

// Checks that the path names an existing file that passes the name rule, then starts it with "/P",
// "/R", "/UPDATE" without waiting for it. The error is the text for the page.
[[nodiscard]] std::expected<void, std::string> start_installer(const std::string& path);

}  // namespace vp::update
