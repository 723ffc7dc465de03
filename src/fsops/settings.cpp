/*
 * Finds and keeps the settings folder, and reads and writes the app's own files in it.
 * settings_dir locates the folder once, creates it and remembers it in the source's
 * RememberedFolder. app_info, load_app_config and save_app_config all start from that folder, and
 * read_optional_text is the shared reader that treats a missing file as nothing.
 */
#include "vp/fsops/settings.hpp"

#include "fail.hpp"
#include "vp/encoding/encoding.hpp"
#include "vp/fsops/atomic_write.hpp"
#include "vp/fsops/text.hpp"
#include "vp/os/process.hpp"

namespace vp::fsops {

RememberedFolder::~RememberedFolder() { delete value_.load(); }

void RememberedFolder::remember(const os::Path& found) {
  auto* fresh = new os::Path(found);
  os::Path* expected = nullptr;
  // The first remembered path wins for good. A later or racing call finds the slot taken in the
  // compare-exchange and deletes its own copy, so the stored pointer stays until the destructor.
  if (!value_.compare_exchange_strong(expected, fresh, std::memory_order_acq_rel)) delete fresh;
}

CodedResult<os::Path> settings_dir(const SettingsSource& source) {
  // Once remembered, the path is answered without checking that the folder still exists.
  if (const os::Path* known = source.remembered->get()) return *known;
  auto located = source.locate();
  if (!located) return fail(Code::IO, located.error());
  if (auto made = os::create_dir_all(*located); !made) {
    return fail_io(made.error(), "create settings folder");
  }
  source.remembered->remember(*located);
  return *located;
}

void to_json(nlohmann::ordered_json& json, const AppInfo& info) {
  json = {{"version", info.version},
          {"configPath", info.config_path},
          {"exeDir", info.exe_dir},
          {"recoveryDir", info.recovery_dir},
          {"platform", info.platform}};
}

CodedResult<AppInfo> app_info(const SettingsSource& source, std::string_view version) {
  auto dir = settings_dir(source);
  if (!dir) return std::unexpected(dir.error());
  AppInfo info;
  info.version = version;
  info.config_path = path_text(*dir / kAppConfigFileName);
  // exe_dir stays at its default when the executable's path is unknown or has no parent distinct
  // from itself.
  if (auto exe = os::executable_path(); exe && exe->has_parent_path() && exe->parent_path() != *exe) {
    info.exe_dir = path_text(exe->parent_path());
  }
  info.recovery_dir = path_text(*dir / kRecoveryFolderName);
  info.platform = "linux";
  return info;
}

CodedResult<std::optional<std::string>> read_optional_text(const os::Path& path, std::string_view context) {
  auto text = os::read_file_text(path);
  if (!text) {
    // A missing file gives an empty optional, not an error; a file that is present must be valid
    // UTF-8.
    if (text.error().kind == os::ErrorKind::not_found) return std::optional<std::string>{};
    return fail_io(text.error(), context);
  }
  if (!encoding::is_utf8(*text)) {
    return fail_io(os::error_fixed("stream did not contain valid UTF-8"), context);
  }
  return std::optional<std::string>(std::move(*text));
}

CodedResult<std::optional<std::string>> load_app_config(const SettingsSource& source) {
  auto dir = settings_dir(source);
  if (!dir) return std::unexpected(dir.error());
  return read_optional_text(*dir / kAppConfigFileName, "read app settings");
}

CodedResult<void> save_app_config(const SettingsSource& source, std::string_view content) {
  auto dir = settings_dir(source);
  if (!dir) return std::unexpected(dir.error());
  return write_file_atomic(*dir / kAppConfigFileName, bytes_of(content), os::Overwrite::allowed);
}

}  // namespace vp::fsops
