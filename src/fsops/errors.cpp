/*
 * Gives each code its upper-case name and turns operating-system failures into coded errors.
 * map_io_error picks the code from the failure's kind and joins the context with the system text,
 * and coded_text prefixes that message with the code's name, giving the text the page receives.
 */
#include "vp/fsops/errors.hpp"

namespace vp::fsops {

std::string_view code_name(Code code) {
  switch (code) {
    case Code::NOT_FOUND: return "NOT_FOUND";
    case Code::EXISTS: return "EXISTS";
    case Code::CONFLICT: return "CONFLICT";
    case Code::UNAVAILABLE: return "UNAVAILABLE";
    case Code::LOCKED: return "LOCKED";
    case Code::PERMISSION: return "PERMISSION";
    case Code::VERIFY: return "VERIFY";
    case Code::DEST_NOT_EMPTY: return "DEST_NOT_EMPTY";
    case Code::INVALID_PATH: return "INVALID_PATH";
    case Code::IO: return "IO";
  }
  // Reached only for a value outside the listed enumerators, which is then named like IO.
  return "IO";
}

CodedError coded_error(Code code, std::string_view message) { return CodedError{code, std::string(message)}; }

std::string coded_text(const CodedError& error) {
  std::string text(code_name(error.code));
  text += ": ";
  text += error.message;
  return text;
}

CodedError map_io_error(const os::Error& failure, std::string_view context) {
  // IO stays the code for any kind the switch does not list.
  Code code = Code::IO;
  switch (failure.kind) {
    case os::ErrorKind::locked: code = Code::LOCKED; break;  // sharing and lock violations come first
    case os::ErrorKind::not_found: code = Code::NOT_FOUND; break;
    case os::ErrorKind::permission_denied: code = Code::PERMISSION; break;
    case os::ErrorKind::already_exists: code = Code::EXISTS; break;
    case os::ErrorKind::other: code = Code::IO; break;
  }
  std::string message(context);
  message += ": ";
  message += failure.text;
  return coded_error(code, message);
}

}  // namespace vp::fsops
