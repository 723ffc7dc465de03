// Readers of named arguments, with the shell's argument errors:
// "invalid args `key` for command `name`: " + reason.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "vp/shell/ipc.hpp"

namespace vp::shell {

// A required text argument.
[[nodiscard]] std::expected<std::string, std::string> arg_string(const InvokeRequest& request, std::string_view key);
// An optional text argument: absent or null give nothing.
[[nodiscard]] std::expected<std::optional<std::string>, std::string> arg_optional_string(const InvokeRequest& request,
                                                                                         std::string_view key);
// A required whole-number argument.
[[nodiscard]] std::expected<std::int64_t, std::string> arg_integer(const InvokeRequest& request, std::string_view key);
// An optional yes/no argument: absent or null give nothing.
[[nodiscard]] std::expected<std::optional<bool>, std::string> arg_optional_bool(const InvokeRequest& request,
                                                                                std::string_view key);
// A required list of texts.
[[nodiscard]] std::expected<std::vector<std::string>, std::string> arg_string_list(const InvokeRequest& request,
                                                                                   std::string_view key);
// Any JSON value; missing is an error.
[[nodiscard]] std::expected<Json, std::string> arg_value(const InvokeRequest& request, std::string_view key);

[[nodiscard]] std::string invalid_args_text(std::string_view command, std::string_view key, std::string_view reason);

// The reader above that gives a T.
template <class T>
[[nodiscard]] std::expected<T, std::string> arg(const InvokeRequest& request, std::string_view key) {
  if constexpr (std::is_same_v<T, std::string>) {
    return arg_string(request, key);
  } else if constexpr (std::is_same_v<T, std::optional<std::string>>) {
    return arg_optional_string(request, key);
  } else if constexpr (std::is_same_v<T, std::int64_t>) {
    return arg_integer(request, key);
  } else if constexpr (std::is_same_v<T, std::optional<bool>>) {
    return arg_optional_bool(request, key);
  } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
    return arg_string_list(request, key);
  } else {
    static_assert(std::is_same_v<T, Json>, "no reader gives this type");
    return arg_value(request, key);
  }
}

// One named argument of a command: its key and the member of the command's arguments that holds it.
template <class Args, class T>
struct ArgField {
  std::string_view key;
  T Args::*member;
};

template <class Args, class T>
constexpr ArgField<Args, T> arg_field(std::string_view key, T Args::*member) {
  return {key, member};
}

// A command's arguments: each of Args::kFields (a tuple of ArgField) read in its order by the reader of
// its member's type; the first failure is the error.
template <class Args>
[[nodiscard]] std::expected<Args, std::string> decode_args(const InvokeRequest& request) {
  Args args{};
  std::string error;
  const auto read = [&]<class T>(const ArgField<Args, T>& field) {
    auto value = arg<T>(request, field.key);
    if (!value) {
      error = std::move(value.error());
      return false;
    }
    args.*field.member = std::move(*value);
    return true;
  };
  const bool all_read = std::apply([&](const auto&... field) { return (read(field) && ...); }, Args::kFields);
  if (!all_read) return std::unexpected(std::move(error));
  return args;
}

}  // namespace vp::shell
