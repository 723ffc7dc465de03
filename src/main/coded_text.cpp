/*
 * Formats a coded error as its code name, a colon and its message.
 */
#include "vp/main/coded_text.hpp"

namespace vp::main {

std::string coded_text(const fsops::CodedError& error) {
  std::string text(fsops::code_name(error.code));
  text += ": ";
  text += error.message;
  return text;
}

}  // namespace vp::main
