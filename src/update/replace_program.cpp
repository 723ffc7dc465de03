#include "vp/update/replace_program.hpp"

#include <atomic>
#include <cerrno>

#include "vp/os/file_mode.hpp"
#include "vp/os/process.hpp"

namespace vp::update {
namespace {

std::string failed(std::string_view step, const os::Error& error) {
  return "could not install the update: " + std::string(step) + ": " + error.text;
}

// Making the new file and renaming it over the old one are the steps that need the folder to be writable.
std::string failed_in_folder(std::string_view step, const os::Error& error, const os::Path& folder) {
  const std::string start = "Velloran Planner could not replace its program file in " + folder.string();
  if (error.kind == os::ErrorKind::permission_denied) {
    return start +
           " because this account may not change that folder. Install the update with your system's package "
           "manager or as an administrator, or download it and replace the file yourself.";
  }
  if (error.code == EROFS) {
    return start +
           " because that folder is read-only. Download the new version and use it in place of this one, or "
           "install the update with your system's package manager.";
  }
  return failed(step, error);
}

os::Path temporary_path(const os::Path& target) {
  static std::atomic<unsigned> counter{0};
  return target.parent_path() / ("." + target.filename().string() + ".update-" + std::to_string(os::process_id()) +
                                 "-" + std::to_string(os::system_time_ns()) + "-" + std::to_string(++counter));
}

std::expected<void, std::string> fill(os::File& file, std::span<const std::uint8_t> bytes, std::uint32_t mode) {
  if (auto ok = file.write_all(bytes); !ok) return std::unexpected(failed("write the new program file", ok.error()));
  if (auto ok = os::set_file_mode(file, mode); !ok) {
    return std::unexpected(failed("set the new program file's permissions", ok.error()));
  }
  if (auto ok = file.flush(); !ok) return std::unexpected(failed("flush the new program file", ok.error()));
  if (auto ok = file.close(); !ok) return std::unexpected(failed("close the new program file", ok.error()));
  return {};
}

}  // namespace

std::expected<void, std::string> replace_executable(const os::Path& target, std::span<const std::uint8_t> bytes) {
  auto mode = os::file_mode(target);
  if (!mode) return std::unexpected(failed("read the program file's permissions", mode.error()));
  const os::Path temporary = temporary_path(target);
  auto file = os::create_new(temporary);
  if (!file) {
    return std::unexpected(failed_in_folder("create the new program file", file.error(), target.parent_path()));
  }
  if (auto filled = fill(*file, bytes, *mode & 0777); !filled) {
    (void)file->close();
    (void)os::remove_file(temporary);
    return filled;
  }
  if (auto renamed = os::rename_replace(temporary, target); !renamed) {
    (void)os::remove_file(temporary);
    return std::unexpected(failed_in_folder("replace the program file", renamed.error(), target.parent_path()));
  }
  // The new file is in place; a failed folder flush only weakens durability.
  (void)os::sync_dir(target.parent_path());
  return {};
}

}  // namespace vp::update
