// A file service error in the form the page receives it, "CODE: message", for comparing with the texts
// the tests expect (the program formats it where it answers, in src/main).
#pragma once

#include <string>

#include "vp/fsops/errors.hpp"

namespace vp::test {

inline std::string text_of(const fsops::CodedError& error) {
  return std::string(fsops::code_name(error.code)) + ": " + error.message;
}

}  // namespace vp::test
