/*
 * Turns system failures into Error values: error_from_errno sorts an errno into a kind and builds
 * the text from the system's message plus the number, while error_fixed carries a given text with
 * the code left at 0.
 */
#include "vp/os/error.hpp"

#include <cerrno>
#include <cstring>

namespace vp::os {

Error error_from_errno(int code) {
  Error e;
  e.code = code;
  switch (code) {
    case ENOENT:
    case ENOTDIR: e.kind = ErrorKind::not_found; break;
    case EACCES:
    case EPERM: e.kind = ErrorKind::permission_denied; break;
    case EEXIST: e.kind = ErrorKind::already_exists; break;
    case ETXTBSY:
    case EBUSY: e.kind = ErrorKind::locked; break;
    default: e.kind = ErrorKind::other; break;
  }
  char buffer[256];
  const char* text = strerror_r(code, buffer, sizeof buffer);  // GNU form: may not use the buffer
  // With ENOENT, for example, the text is the system's message followed by " (os error N)", N
  // being that errno value.
  e.text = std::string(text) + " (os error " + std::to_string(code) + ")";
  return e;
}

Error error_fixed(std::string text) {
  Error e;
  e.kind = ErrorKind::other;
  e.text = std::move(text);
  return e;
}

}  // namespace vp::os
