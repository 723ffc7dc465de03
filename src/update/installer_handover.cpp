/*
 * Lets a user-chosen installer run only when it is an existing regular file whose name is UTF-8
 * and, lowered in ASCII, starts with "velloran" and ends with "-setup.exe"; a failed start reports
 * the system's text after a fixed prefix.
 */
#include "vp/update/installer_handover.hpp"

#include "vp/encoding/encoding.hpp"
#include "vp/os/fs.hpp"
#include "vp/os/process.hpp"

namespace vp::update {

bool installer_name_allowed(std::string_view path) {
  const std::string file_name = os::Path(path).filename().string();
  // A name that is not text counts as no name.
  const std::string name = encoding::is_utf8(file_name) ? encoding::lower_ascii(file_name) : std::string();
  return name.starts_with("velloran") && name.ends_with("-setup.exe");
}

std::expected<void, std::string> start_installer(const std::string& path) {
  if (!os::is_regular_file(path) || !installer_name_allowed(path)) {
    return std::unexpected(std::string(kInstallerRefusal));
  }
  if (auto started = os::start_program(path, {"/P", "/R", "/UPDATE"}); !started) {
    return std::unexpected(std::string(kInstallerStartFailed) + started.error().text);
  }
  return {};
}

}  // namespace vp::update
