// Path texts as the page sees them ("/"-separated, the system's form). Lexical only: nothing here looks at
// the file system.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace vp::shell::paths {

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

}  // namespace vp::shell::paths
