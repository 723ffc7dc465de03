/*
 * Keeps small named files in a recovery folder under the settings folder. recovery_file checks the
 * name against is_valid_recovery_name before asking recovery_dir for the folder, and write, read
 * and delete all go through it; list_recovery needs only the folder. recovery_dir creates the
 * folder on each call, so any of these may create it.
 */
#include "vp/fsops/recovery.hpp"

#include "fail.hpp"
#include "vp/encoding/encoding.hpp"
#include "vp/fsops/atomic_write.hpp"
#include "vp/fsops/text.hpp"

namespace vp::fsops {
namespace {

bool is_name_char(char c) {
  return encoding::is_ascii_alpha(c) || encoding::is_ascii_digit(c) || c == '-' || c == '.' || c == '_';
}

CodedError invalid_name() { return coded_error(Code::INVALID_PATH, "invalid recovery file name"); }

// The file's path after the name rule and the folder; the rule comes first so that a refused name
// touches nothing.
CodedResult<os::Path> recovery_file(const SettingsSource& source, std::string_view name) {
  if (!is_valid_recovery_name(name)) return std::unexpected(invalid_name());
  auto dir = recovery_dir(source);
  if (!dir) return std::unexpected(dir.error());
  return *dir / std::string(name);
}

}  // namespace

CodedResult<os::Path> recovery_dir(const SettingsSource& source) {
  auto settings = settings_dir(source);
  if (!settings) return std::unexpected(settings.error());
  os::Path dir = *settings / kRecoveryFolderName;
  if (auto made = os::create_dir_all(dir); !made) {
    return fail_io(made.error(), "create recovery folder");
  }
  return dir;
}

// The rule keeps a name to one plain piece: no separator, no leading dot (so no "." or ".."), and
// only ASCII letters, digits, "-", "." and "_". For example "previous-0a1b.json" passes, while
// "../x" and ".hidden" do not.
bool is_valid_recovery_name(std::string_view name) {
  if (name.empty() || name.size() > RECOVERY_NAME_MAX || name.front() == '.') return false;
  for (char c : name) {
    if (!is_name_char(c)) return false;
  }
  return true;
}

CodedResult<std::string> write_recovery(const SettingsSource& source, std::string_view name, std::string_view content) {
  auto path = recovery_file(source, name);
  if (!path) return std::unexpected(path.error());
  // Replaces any file of that name; the answer is the path as text for the page.
  if (auto written = write_file_atomic(*path, bytes_of(content), os::Overwrite::allowed); !written) {
    return std::unexpected(written.error());
  }
  return path_text(*path);
}

CodedResult<std::optional<std::string>> read_recovery(const SettingsSource& source, std::string_view name) {
  auto path = recovery_file(source, name);
  if (!path) return std::unexpected(path.error());
  return read_optional_text(*path, "read recovery file");
}

CodedResult<void> delete_recovery(const SettingsSource& source, std::string_view name) {
  auto path = recovery_file(source, name);
  if (!path) return std::unexpected(path.error());
  // A file that is already gone counts as deleted, so deleting twice succeeds.
  auto deleted = os::force_remove_file(*path);
  if (!deleted && deleted.error().kind != os::ErrorKind::not_found) {
    return fail_io(deleted.error(), "delete recovery file");
  }
  return {};
}

CodedResult<std::vector<std::string>> list_recovery(const SettingsSource& source) {
  auto dir = recovery_dir(source);
  if (!dir) return std::unexpected(dir.error());
  auto reader = os::open_dir(*dir);
  if (!reader) return fail_io(reader.error(), "list recovery folder");
  std::vector<std::string> names;
  // Unreadable entries and names that are not valid UTF-8 are skipped. The name rule is not
  // applied here, and the order is the listing's.
  while (auto entry = reader->next()) {
    if (*entry && encoding::is_utf8((*entry)->name)) names.push_back(std::move((*entry)->name));
  }
  return names;
}

}  // namespace vp::fsops
