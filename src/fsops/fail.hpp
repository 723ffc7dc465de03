// Shorthands for returning one CodedError from a command body.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "vp/fsops/errors.hpp"

namespace vp::fsops {

inline std::unexpected<CodedError> fail(Code code, std::string_view message) {
  return std::unexpected(coded_error(code, message));
}

inline std::unexpected<CodedError> fail_io(const os::Error& error, std::string_view context) {
  return std::unexpected(map_io_error(error, context));
}

}  // namespace vp::fsops
