// Path texts as the page sees them ("/"-separated, the system's form), the folders a desktop program
// knows, and the path facility ("path|join", "path|resolve_directory", ...).
#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "vp/shell/app.hpp"

namespace vp::shell::paths {

// Lexical only: nothing here looks at the file system.
// Collapses repeated separators, "." and ".." (never above the root); keeps a trailing separator;
// "" becomes ".".
[[nodiscard]] std::string normalize(std::string_view path);
// The pieces joined with "/" (empty pieces skipped), then normalised.
[[nodiscard]] std::string join(std::span<const std::string> pieces);
// The path without its last piece: "/a/b" -> "/a", "a" -> ".", "/" -> "/".
[[nodiscard]] std::string dirname(std::string_view path);
// The last piece; without `suffix` when it ends with it and is more than it.
[[nodiscard]] std::string basename(std::string_view path, std::string_view suffix = {});
// The extension of the last piece with its dot (".zip"), or "" ("a", ".profile").
[[nodiscard]] std::string extname(std::string_view path);
[[nodiscard]] bool is_absolute(std::string_view path);
// The pieces taken from the right up to the first absolute one, on top of `base`, normalised, without a
// trailing separator.
[[nodiscard]] std::string resolve(std::string_view base, std::span<const std::string> pieces);

// A folder by its name ("home", "document", "appData", ...); the "app" folders are joined with the
// application identifier. Fails for an unknown name or a folder the system does not define.
[[nodiscard]] std::expected<std::filesystem::path, std::string> known_folder(std::string_view name,
                                                                             std::string_view identifier);

}  // namespace vp::shell::paths

namespace vp::shell {

[[nodiscard]] std::unique_ptr<Facility> make_path_facility();

}  // namespace vp::shell
