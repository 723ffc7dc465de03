// The shell's page scripts, compiled in from their own files (core/*.js, see cmake/EmbedText.cmake):
// private to the shell's core.
#pragma once

#include <string_view>

namespace vp::shell::embedded {

[[nodiscard]] std::string_view bridge_js();
[[nodiscard]] std::string_view dialog_js();

}  // namespace vp::shell::embedded
