/*
 * Writes a verified package over the program file: the target's permission bits are read first and
 * given to the new file, and a failed write is turned into text by its step. The create and rename
 * steps, which need a writable folder, get a player-facing explanation for permission and
 * read-only errors.
 */
#include "vp/update/replace_program.hpp"

#include <cerrno>

#include "vp/os/atomic_write.hpp"
#include "vp/os/file_mode.hpp"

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
  // Read-only is recognised by the raw error code EROFS, while permission is recognised by the
  // error's kind.
  if (error.code == EROFS) {
    return start +
           " because that folder is read-only. Download the new version and use it in place of this one, or "
           "install the update with your system's package manager.";
  }
  return failed(step, error);
}

std::string failure_text(const os::WriteFailure& failure, const os::Path& folder) {
  switch (failure.step) {
    case os::WriteStep::create: return failed_in_folder("create the new program file", failure.error, folder);
    case os::WriteStep::source:
    case os::WriteStep::write: return failed("write the new program file", failure.error);
    case os::WriteStep::set_mode: return failed("set the new program file's permissions", failure.error);
    case os::WriteStep::flush: return failed("flush the new program file", failure.error);
    // Rename shares the folder text with create; breaking out lets the return after the switch
    // cover it.
    case os::WriteStep::rename: break;
  }
  return failed_in_folder("replace the program file", failure.error, folder);
}

}  // namespace

std::expected<void, std::string> replace_executable(const os::Path& target, std::span<const std::uint8_t> bytes) {
  auto mode = os::file_mode(target);
  // Nothing is written when the mode cannot be read, so the program file stays as it was.
  if (!mode) return std::unexpected(failed("read the program file's permissions", mode.error()));
  // Only the permission bits carry over: a mode of 04755 becomes 0755.
  auto written = os::write_file(target, bytes, {.overwrite = os::Overwrite::allowed, .mode = *mode & 0777});
  if (!written) return std::unexpected(failure_text(written.error(), target.parent_path()));
  return {};
}

}  // namespace vp::update
