// Readers of named arguments, with the shell's argument errors:
// "invalid args `key` for command `name`: " + reason.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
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

}  // namespace vp::shell
