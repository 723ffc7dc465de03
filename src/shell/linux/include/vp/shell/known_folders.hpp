// The folders a desktop program knows, as the user's system defines them (XDG user folders).
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace vp::shell::paths {

// A folder by its name ("home", "document", "appData", ...); the "app" folders are joined with the
// application identifier. Fails for an unknown name or a folder the system does not define.
[[nodiscard]] std::expected<std::filesystem::path, std::string> known_folder(std::string_view name,
                                                                             std::string_view identifier);

}  // namespace vp::shell::paths
