// The per-user settings folder, the settings file and the application facts.
#pragma once

#include <atomic>
#include <expected>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "vp/fsops/errors.hpp"
#include "vp/os/fs.hpp"

namespace vp::fsops {

inline constexpr std::string_view kAppConfigFileName = "app-config.json";
// The recovery folder's name inside the settings folder.
inline constexpr std::string_view kRecoveryFolderName = "recovery";

// The application's data folder (already joined with the identifier), or the path facility's message.
using DataDirLocator = std::function<std::expected<os::Path, std::string>()>;

// The settings folder's location once found: empty at first, then set once and never changed. When two
// callers find it at the same time, the first to store wins.
class RememberedFolder {
 public:
  RememberedFolder() = default;
  RememberedFolder(const RememberedFolder&) = delete;
  RememberedFolder& operator=(const RememberedFolder&) = delete;
  ~RememberedFolder();

  [[nodiscard]] const os::Path* get() const { return value_.load(std::memory_order_acquire); }
  void remember(const os::Path& found);

 private:
  std::atomic<os::Path*> value_{nullptr};
};

// Where the settings folder comes from.
struct SettingsSource {
  DataDirLocator locate;
  RememberedFolder* remembered = nullptr;
};

// The settings folder, created with its parents the first time; afterwards the remembered location.
[[nodiscard]] CodedResult<os::Path> settings_dir(const SettingsSource& source);

struct AppInfo {
  std::string version;
  std::string config_path;
  std::string exe_dir;  // "" when the executable's path is unknown
  std::string recovery_dir;
  std::string platform;
};

void to_json(nlohmann::ordered_json& json, const AppInfo& info);

[[nodiscard]] CodedResult<AppInfo> app_info(const SettingsSource& source, std::string_view version);
// The settings file's text, or nothing when there is none.
[[nodiscard]] CodedResult<std::optional<std::string>> load_app_config(const SettingsSource& source);
[[nodiscard]] CodedResult<void> save_app_config(const SettingsSource& source, std::string_view content);

// Reads a whole file that must be UTF-8 text: nothing when it does not exist; other failures and
// invalid UTF-8 are IO errors with the context.
[[nodiscard]] CodedResult<std::optional<std::string>> read_optional_text(const os::Path& path,
                                                                         std::string_view context);

}  // namespace vp::fsops
