// The program's icon as desktop services (a notification server) name it: by its name in the icon theme
// once the program is installed, else by a file of its own.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vp::shell::app_icon {

// The folders icon themes are looked up in, in order: ~/.icons, icons/ in the user's data folder and in each
// system data folder ($XDG_DATA_HOME, $XDG_DATA_DIRS), then /usr/share/pixmaps.
[[nodiscard]] std::vector<std::filesystem::path> theme_folders();

// Whether the folders hold an icon of that name in the theme "hicolor", which every theme falls back on and
// where an installed program puts its icon, or among the icons outside any theme.
[[nodiscard]] bool in_theme(std::string_view name, std::span<const std::filesystem::path> folders);

// The file URI of <folder>/<name>.png holding the PNG bytes, written there unless it already holds them;
// empty when there are no bytes or the file cannot be written.
[[nodiscard]] std::string icon_file(std::string_view name, std::span<const std::uint8_t> png,
                                    const std::filesystem::path& folder);

// `name` when the icon theme has it, else icon_file() in the application's cache folder (the user's cache
// folder joined with the identifier). Reads and may write files: not for the main thread.
[[nodiscard]] std::string for_desktop(std::string_view name, std::span<const std::uint8_t> png,
                                      std::string_view identifier);

}  // namespace vp::shell::app_icon
