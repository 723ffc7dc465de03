// A body's outcome with its error in the form the page receives it (fsops::coded_text).
#pragma once

#include <expected>
#include <string>
#include <type_traits>
#include <utility>

#include "vp/fsops/errors.hpp"

namespace vp::main {

// As the shell's answers take it.
template <class T>
[[nodiscard]] std::expected<T, std::string> with_coded_text(fsops::CodedResult<T>&& outcome) {
  if (!outcome) return std::unexpected(fsops::coded_text(outcome.error()));
  if constexpr (std::is_void_v<T>) {
    return {};
  } else {
    return std::move(*outcome);
  }
}

}  // namespace vp::main
