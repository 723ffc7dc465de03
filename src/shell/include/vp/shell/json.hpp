// JSON that comes from outside the process: the page's arguments and event payloads, vp-invoke's requests,
// release manifests. Its nesting is bounded, so that no input can exhaust the stack of the code that copies,
// walks or writes the value.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "vp/shell/ipc.hpp"

namespace vp::shell {

// Arrays and objects inside one another; far beyond what any of the program's messages hold.
inline constexpr int kMaxJsonDepth = 128;

enum class JsonFault { invalid, too_deep };

// One JSON text, with nothing nested deeper than kMaxJsonDepth.
[[nodiscard]] std::expected<Json, JsonFault> parse_json(std::string_view text);

// "not valid JSON", or "nested more than 128 levels deep".
[[nodiscard]] std::string describe(JsonFault fault);

// The compact text of a value. Strings that are not UTF-8 (a name from the file system or the
// environment, an exception's text) are written with U+FFFD for their bad bytes instead of throwing, so an
// answer can always be written. `ascii` escapes everything beyond ASCII.
[[nodiscard]] std::string dump_json(const Json& value, bool ascii = false);

}  // namespace vp::shell
