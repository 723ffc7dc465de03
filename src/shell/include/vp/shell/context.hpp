// Everything the shell is built from: the program's fixed configuration, icon, assets and permissions.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vp/shell/acl.hpp"
#include "vp/shell/asset_server.hpp"
#include "vp/shell/ipc.hpp"
#include "vp/version/semver.hpp"

namespace vp::shell {

struct Rgba {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
};

// The label of the window the shell creates unless told otherwise: the application's main window.
inline constexpr std::string_view kMainLabel = "main";

// Settings of one window, in the order the shell declares them.
struct WindowSettings {
  std::string label = std::string(kMainLabel);
  bool create = true;
  std::string url = "index.html";
  bool drag_drop_enabled = true;
  bool center = false;
  double width = 800, height = 600;
  std::optional<double> min_width, min_height, max_width, max_height;
  bool resizable = true, maximizable = true, minimizable = true, closable = true;
  std::string title = "";
  bool fullscreen = false;
  bool focus = true, focusable = true;
  bool transparent = false, maximized = false;
  bool visible = true;
  bool decorations = true;
  bool always_on_bottom = false, always_on_top = false;
  bool shadow = true;
  bool incognito = false;
  std::optional<Rgba> background_color;
  bool general_autofill_enabled = true;
};

struct Config {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::vector<WindowSettings> windows;
  std::string content_security_policy;
  std::vector<std::string> icons;
  std::map<std::string, Json> plugins;  // facility name -> its settings ("updater" -> UpdateSettings)
  std::string dev_url;
  std::string frontend_dist;
};

struct PackageInfo {
  std::string name;
  version::Version version;
  std::string description;
  std::string authors;
  std::string package_name;  // the name the program is installed under: its desktop entry and icon bear it
};

struct Icon {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> rgba;  // rows top-down, 4 bytes a pixel
};

struct Context {
  Config config;
  std::optional<Icon> default_window_icon;
  std::span<const std::uint8_t> icon_png;  // the program's icon as PNG bytes, static for the life of the process
  PackageInfo package;
  const AssetServer* assets = nullptr;  // static for the life of the process
  PermissionTable permissions;
};

}  // namespace vp::shell
