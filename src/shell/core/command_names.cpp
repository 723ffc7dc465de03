/*
 * Holds fixed, compile-time tables of the command names each shell facility answers, and checks
 * full names made of a facility name, a separator and a command. Each entry of kFacilities pairs a
 * facility name with two lists. For every facility but "window" both lists are the same table,
 * while the window's first list is kWindowDefault followed by kWindowChanging and its second is
 * kWindowDefault alone. is_shell_command looks only at the facility part, while is_known also
 * requires the command to be in the entry's first list.
 */
#include "vp/shell/command_names.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

namespace vp::shell::names {
namespace {

using namespace std::string_view_literals;

constexpr std::array kApp{
    "bundle_type"sv,
    "identifier"sv,
    "name"sv,
    "register_listener"sv,
    "remove_listener"sv,
    "shell_version"sv,
    "supports_multiple_windows"sv,
    "version"sv,
};

constexpr std::array kDialog{"message"sv, "open"sv, "save"sv};

constexpr std::array kEvent{"emit"sv, "emit_to"sv, "listen"sv, "unlisten"sv};

constexpr std::array kImage{"from_bytes"sv, "from_path"sv, "new"sv, "rgba"sv, "size"sv};

constexpr std::array kMenu{
    "append"sv,
    "create_default"sv,
    "get"sv,
    "insert"sv,
    "is_checked"sv,
    "is_enabled"sv,
    "items"sv,
    "new"sv,
    "popup"sv,
    "prepend"sv,
    "remove"sv,
    "remove_at"sv,
    "set_accelerator"sv,
    "set_as_app_menu"sv,
    "set_as_help_menu_for_nsapp"sv,
    "set_as_window_menu"sv,
    "set_as_windows_menu_for_nsapp"sv,
    "set_checked"sv,
    "set_enabled"sv,
    "set_icon"sv,
    "set_text"sv,
    "text"sv,
};

constexpr std::array kPath{
    "basename"sv, "dirname"sv,   "extname"sv, "is_absolute"sv,
    "join"sv,     "normalize"sv, "resolve"sv, "resolve_directory"sv,
};

constexpr std::array kProcess{"exit"sv, "restart"sv};

constexpr std::array kResource{"close"sv};

constexpr std::array kTray{
    "get_by_id"sv,
    "new"sv,
    "remove_by_id"sv,
    "set_icon"sv,
    "set_icon_as_template"sv,
    "set_icon_with_as_template"sv,
    "set_menu"sv,
    "set_show_menu_on_left_click"sv,
    "set_temp_dir_path"sv,
    "set_title"sv,
    "set_tooltip"sv,
    "set_visible"sv,
};

constexpr std::array kUpdate{"check"sv, "download"sv, "download_and_install"sv, "install"sv};

constexpr std::array kWebview{
    "get_all_webviews"sv,
    "internal_toggle_devtools"sv,
    "webview_position"sv,
    "webview_size"sv,
};

// The window facility's queries and the maximize toggle: its default set.
constexpr std::array kWindowDefault{
    "activity_name"sv,      "available_monitors"sv, "current_monitor"sv, "cursor_position"sv,
    "get_all_windows"sv,    "inner_position"sv,     "inner_size"sv,      "internal_toggle_maximize"sv,
    "is_always_on_top"sv,   "is_closable"sv,        "is_decorated"sv,    "is_enabled"sv,
    "is_focused"sv,         "is_fullscreen"sv,      "is_maximizable"sv,  "is_maximized"sv,
    "is_minimizable"sv,     "is_minimized"sv,       "is_resizable"sv,    "is_visible"sv,
    "monitor_from_point"sv, "outer_position"sv,     "outer_size"sv,      "primary_monitor"sv,
    "scale_factor"sv,       "scene_identifier"sv,   "theme"sv,           "title"sv,
};

// Commands that close, move, resize, show, hide or restyle a window.
constexpr std::array kWindowChanging{
    "center"sv,         "close"sv,           "destroy"sv,           "hide"sv,
    "maximize"sv,       "minimize"sv,        "set_always_on_top"sv, "set_decorations"sv,
    "set_focus"sv,      "set_fullscreen"sv,  "set_min_size"sv,      "set_position"sv,
    "set_resizable"sv,  "set_size"sv,        "set_title"sv,         "show"sv,
    "start_dragging"sv, "toggle_maximize"sv, "unmaximize"sv,        "unminimize"sv,
};

// Joins two arrays of names at compile time into one of size N + M, with a's names first; e.g. the
// 28 default window names and the 20 changing ones give 48.
template <std::size_t N, std::size_t M>
constexpr std::array<std::string_view, N + M> concat(const std::array<std::string_view, N>& a,
                                                     const std::array<std::string_view, M>& b) {
  std::array<std::string_view, N + M> out{};
  std::size_t i = 0;
  for (const auto v : a) out[i++] = v;
  for (const auto v : b) out[i++] = v;
  return out;
}

// Built at compile time; its views point at the same string literals as the two source arrays,
// which have static storage.
constexpr auto kWindow = concat(kWindowDefault, kWindowChanging);

// The window's second list leaves out the commands that change a window, which appear only in its
// first list.
constexpr std::array kFacilities{
    FacilityCommands{"app", kApp, kApp},
    FacilityCommands{"dialog", kDialog, kDialog},
    FacilityCommands{"event", kEvent, kEvent},
    FacilityCommands{"image", kImage, kImage},
    FacilityCommands{"menu", kMenu, kMenu},
    FacilityCommands{"path", kPath, kPath},
    FacilityCommands{"process", kProcess, kProcess},
    FacilityCommands{"resource", kResource, kResource},
    FacilityCommands{"tray", kTray, kTray},
    FacilityCommands{"update", kUpdate, kUpdate},
    FacilityCommands{"webview", kWebview, kWebview},
    FacilityCommands{"window", kWindow, kWindowDefault},
};

}  // namespace

std::span<const FacilityCommands> facilities() { return kFacilities; }

// Only the text before the first separator is compared, so an unknown command of a known facility
// still counts, and a name with no separator never does.
bool is_shell_command(std::string_view name) {
  const auto bar = name.find(kSeparator);
  if (bar == std::string_view::npos) return false;
  const auto facility = name.substr(0, bar);
  return std::ranges::any_of(kFacilities, [&](const FacilityCommands& f) { return f.name == facility; });
}

// Splits at the first separator, so a command part containing another separator matches no entry.
bool is_known(std::string_view full_name) {
  const auto bar = full_name.find(kSeparator);
  if (bar == std::string_view::npos) return false;
  const auto facility = full_name.substr(0, bar);
  const auto command = full_name.substr(bar + 1);
  // A plain linear scan over every facility and its commands, which is enough for tables of this
  // size.
  for (const auto& f : kFacilities) {
    if (f.name != facility) continue;
    for (const auto c : f.commands) {
      if (c == command) return true;
    }
  }
  return false;
}

}  // namespace vp::shell::names
