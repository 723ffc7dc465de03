#include "vp/shell/reexec.hpp"

#include <unistd.h>

#include <cerrno>

#include "vp/os/error.hpp"
#include "vp/os/forced_end.hpp"
#include "vp/shell/process.hpp"

namespace vp::shell {

std::string reexec(const std::filesystem::path& executable) {
  const std::string path = executable.string();
  char* const argv[] = {const_cast<char*>(path.c_str()), nullptr};
  // The new run starts without this one's threads: their writes finish first.
  end_file_writes();
  // Asked again to end while it waited: the process ends instead.
  if (os::forced_end_signal() != 0) return {};
  ::execv(path.c_str(), argv);
  return os::error_from_errno(errno).text;
}

}  // namespace vp::shell
