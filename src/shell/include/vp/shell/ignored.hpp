// A trace, in the program's log, of a failure the shell goes on after by design.
#pragma once

#include <string_view>

namespace vp::shell {

// Inside a catch block: notes the exception being handled, with what was being done when it came. Never
// throws, so that it is safe where nothing may escape.
void note_ignored_exception(std::string_view what) noexcept;

}  // namespace vp::shell
