/*
 * Chooses the icon text the desktop gets for the program: the bare name when an icon theme folder
 * already holds a file of that name, else a file URI of the given PNG stored in the application's
 * cache folder, or "" when neither works.
 */
#include "vp/shell/app_icon.hpp"

#include <glib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <system_error>

#include "vp/os/atomic_write.hpp"
#include "vp/os/error.hpp"
#include "vp/os/fs.hpp"
#include "vp/os/log.hpp"
#include "vp/shell/glib.hpp"
#include "vp/shell/known_folders.hpp"

namespace vp::shell::app_icon {
namespace {

namespace fs = std::filesystem;

bool holds(const fs::path& file, std::span<const std::uint8_t> bytes) {
  auto content = os::read_file(file);
  return content && std::ranges::equal(*content, bytes);
}

}  // namespace

std::vector<fs::path> theme_folders() {
  // User folders come first, then each system data folder, then the pixmaps folder; in_theme stops
  // at the first hit in this order.
  std::vector<fs::path> folders{fs::path(g_get_home_dir()) / ".icons", fs::path(g_get_user_data_dir()) / "icons"};
  for (const gchar* const* dir = g_get_system_data_dirs(); *dir != nullptr; ++dir) {
    folders.push_back(fs::path(*dir) / "icons");
  }
  folders.emplace_back("/usr/share/pixmaps");
  return folders;
}

bool in_theme(std::string_view name, std::span<const fs::path> folders) {
  static constexpr std::array kExtensions{".png", ".svg", ".xpm"};
  for (const auto& folder : folders) {
    for (const char* extension : kExtensions) {
      if (os::is_regular_file(folder / (std::string(name) + extension))) return true;
    }
    // One folder per size (32x32, 128x128, scalable...), each with the program icons under apps/.
    std::error_code ec;
    // A missing hicolor folder sets ec and ends this loop quietly; only its direct size subfolders
    // are searched.
    for (fs::directory_iterator size(folder / "hicolor", ec), end; !ec && size != end; size.increment(ec)) {
      for (const char* extension : kExtensions) {
        if (os::is_regular_file(size->path() / "apps" / (std::string(name) + extension))) return true;
      }
    }
  }
  return false;
}

std::string icon_file(std::string_view name, std::span<const std::uint8_t> png, const fs::path& folder) {
  if (png.empty()) return "";
  const fs::path file = folder / (std::string(name) + ".png");
  // Writing only when the bytes differ leaves the file untouched across runs with the same icon;
  // an unreadable file counts as different.
  if (!holds(file, png)) {
    // Succeeds when the folder already exists; mode 0700 applies only to folders it creates.
    if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) {
      os::log::ignored("make the folder of the program's icon file", os::error_from_errno(errno));
      return "";
    }
    // Written aside and renamed into place: a server reading the file never sees half of it.
    if (auto written = os::write_file(file, png, {}); !written) {
      os::log::ignored("write the program's icon file", written.error().error);
      return "";
    }
  }
  const glib::Text uri(g_filename_to_uri(file.c_str(), nullptr, nullptr));
  // A path that cannot become a URI yields "", like the failures above.
  return uri ? std::string(uri.get()) : std::string();
}

std::string for_desktop(std::string_view name, std::span<const std::uint8_t> png, std::string_view identifier) {
  if (in_theme(name, theme_folders())) return std::string(name);
  auto cache = paths::known_folder("appCache", identifier);
  return cache ? icon_file(name, png, *cache) : std::string();
}

}  // namespace vp::shell::app_icon
