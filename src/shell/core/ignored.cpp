#include "vp/shell/ignored.hpp"

#include <exception>

#include "vp/os/log.hpp"
#include "vp/shell/ipc.hpp"

namespace vp::shell {

void note_ignored_exception(std::string_view what) noexcept {
  try {
    os::log::ignored(what, failure_text(std::current_exception()));
  } catch (...) {
    // Not even the note could be made (out of memory): there is nothing left to do.
  }
}

}  // namespace vp::shell
