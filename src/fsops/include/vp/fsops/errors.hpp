// The one error text of every file-service command: an upper-case code, ": " and a message.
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
  std::string text;
  friend bool operator==(const CodedError&, const CodedError&) = default;
};

template <class T>
using CodedResult = std::expected<T, CodedError>;

[[nodiscard]] CodedError coded_error(Code code, std::string_view message);

// The code chosen by the failure's category; the message is the context, ": " and the system text.
[[nodiscard]] CodedError map_io_error(const os::Error& failure, std::string_view context);

}  // namespace vp::fsops
