// A failed system call: its error number, the system's text and a category.
#pragma once

#include <expected>
#include <string>

namespace vp::os {

enum class ErrorKind { not_found, permission_denied, already_exists, locked, other };

struct Error {
  int code = 0;  // errno; 0 for a failure the layer raises itself
  ErrorKind kind = ErrorKind::other;
  std::string text;  // "<strerror text> (os error N)", or the layer's fixed text when code is 0
};

template <class T>
using Result = std::expected<T, Error>;
using Status = std::expected<void, Error>;

// The error of errno value `code`, categorised as the platform mapping says.
[[nodiscard]] Error error_from_errno(int code);
// A failure without a system error number, with a fixed text of ours.
[[nodiscard]] Error error_fixed(std::string text);

}  // namespace vp::os
