// The one error of every file-service command: a code and a message. The page receives it as coded_text
// writes it.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "vp/os/error.hpp"

namespace vp::fsops {

enum class Code {
  NOT_FOUND,
  EXISTS,
  CONFLICT,
  UNAVAILABLE,
  LOCKED,
  PERMISSION,
  VERIFY,
  DEST_NOT_EMPTY,
  INVALID_PATH,
  IO
};

[[nodiscard]] std::string_view code_name(Code code);

struct CodedError {
  Code code = Code::IO;
  std::string message;
  friend bool operator==(const CodedError&, const CodedError&) = default;
};

template <class T>
using CodedResult = std::expected<T, CodedError>;

[[nodiscard]] CodedError coded_error(Code code, std::string_view message);

// The form in which the page receives the error: the code's upper-case name, ": " and the message
// ("NOT_FOUND: read a.json: No such file or directory (os error 2)").
[[nodiscard]] std::string coded_text(const CodedError& error);

// The code chosen by the failure's category; the message is the context, ": " and the system text.
[[nodiscard]] CodedError map_io_error(const os::Error& failure, std::string_view context);

}  // namespace vp::fsops
