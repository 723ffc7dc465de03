// The path facility ("path|join", "path|normalize", "path|resolve_directory", ...): the lexical path rules
// of vp/shell/paths.hpp for the page, and the folders a desktop program knows.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "vp/shell/app.hpp"

namespace vp::shell {

// A folder by its name ("home", "document", "appData", ...) for the application of that identifier, or
// why there is none: the backend's known folders.
using FolderLookup = std::function<std::expected<std::filesystem::path, std::string>(std::string_view name,
                                                                                     std::string_view identifier)>;

[[nodiscard]] std::unique_ptr<Facility> make_path_facility(FolderLookup known_folder);

}  // namespace vp::shell
