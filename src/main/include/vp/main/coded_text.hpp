// The form in which the page receives a file service error: the code's upper-case name, ": " and the
// message ("NOT_FOUND: read a.json: No such file or directory (os error 2)").
#pragma once

#include <expected>
#include <string>
#include <type_traits>
#include <utility>

#include "vp/fsops/errors.hpp"

namespace vp::main {

[[nodiscard]] std::string coded_text(const fsops::CodedError& error);

// A body's outcome with its error in that form, as the shell's answers take it.
template <class T>
[[nodiscard]] std::expected<T, std::string> with_coded_text(fsops::CodedResult<T>&& outcome) {
  if (!outcome) return std::unexpected(coded_text(outcome.error()));
  if constexpr (std::is_void_v<T>) {
    return {};
  } else {
    return std::move(*outcome);
  }
}

}  // namespace vp::main
