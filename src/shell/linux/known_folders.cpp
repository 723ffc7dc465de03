/*
 * Maps a folder name to a path. Most names come from GLib's XDG lookups; the data names come from
 * os::user_data_dir. Names starting with "app" get the identifier appended. An unknown name, or a
 * folder the system leaves undefined, gives an error text instead.
 */
#include "vp/shell/known_folders.hpp"

#include <glib.h>

#include <array>

#include "vp/os/process.hpp"

namespace vp::shell::paths {

std::expected<std::filesystem::path, std::string> known_folder(std::string_view name, std::string_view identifier) {
  const std::filesystem::path id{std::string(identifier)};
  const char* found = nullptr;
  std::filesystem::path below;
  struct Special {
    std::string_view name;
    GUserDirectory directory;
  };
  // Looked up with g_get_user_special_dir; a name that is neither here nor handled above is
  // unknown.
  static constexpr std::array kSpecial{
      Special{"audio", G_USER_DIRECTORY_MUSIC},        Special{"desktop", G_USER_DIRECTORY_DESKTOP},
      Special{"document", G_USER_DIRECTORY_DOCUMENTS}, Special{"download", G_USER_DIRECTORY_DOWNLOAD},
      Special{"picture", G_USER_DIRECTORY_PICTURES},   Special{"public", G_USER_DIRECTORY_PUBLIC_SHARE},
      Special{"template", G_USER_DIRECTORY_TEMPLATES}, Special{"video", G_USER_DIRECTORY_VIDEOS},
  };
  if (name == "home") {
    found = g_get_home_dir();
  } else if (name == "cache" || name == "appCache") {
    found = g_get_user_cache_dir();
    // With identifier x and a cache folder /c, appCache gives /c/x; the join happens after the
    // check below.
    if (name == "appCache") below = id;
  } else if (name == "config" || name == "appConfig") {
    found = g_get_user_config_dir();
    if (name == "appConfig") below = id;
  } else if (name == "data" || name == "localData" || name == "appData" || name == "appLocalData" || name == "appLog") {
    // The same folder the application keeps its own data in.
    auto data = os::user_data_dir();
    if (!data) return std::unexpected("the folder " + std::string(name) + " is not defined on this system");
    // Every app-prefixed name here gets the identifier: with data folder /d and identifier x,
    // appLog gives /d/x/logs, while data and localData both give /d.
    if (name.starts_with("app")) *data /= id;
    if (name == "appLog") *data /= "logs";
    return *data;
  } else if (name == "temp") {
    found = g_get_tmp_dir();
  } else if (name == "runtime") {
    found = g_get_user_runtime_dir();
  } else {
    bool special = false;
    for (const auto& s : kSpecial) {
      if (s.name != name) continue;
      special = true;
      found = g_get_user_special_dir(s.directory);
    }
    if (!special) return std::unexpected("unknown folder " + std::string(name));
  }
  // GLib may answer null or an empty string for a folder that is not set; both count as undefined.
  if (found == nullptr || *found == '\0') {
    return std::unexpected("the folder " + std::string(name) + " is not defined on this system");
  }
  std::filesystem::path folder(found);
  if (!below.empty()) folder /= below;
  return folder;
}

}  // namespace vp::shell::paths
