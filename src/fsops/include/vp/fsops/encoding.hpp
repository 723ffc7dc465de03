// UTF-8 checks and percent-decoding: pure byte rules shared by the file service, the built-in page's
// request paths and the installer's name rule.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vp::fsops {

[[nodiscard]] bool is_utf8(std::span<const std::uint8_t> bytes);
[[nodiscard]] bool is_utf8(std::string_view text);

// The bytes read as UTF-8; every invalid sequence (a maximal ill-formed subpart) becomes U+FFFD.
[[nodiscard]] std::string utf8_lossy(std::string_view bytes);

// "%" and two hexadecimal digits become that byte; any other "%" stays. "+" stays "+".
[[nodiscard]] std::string percent_decode(std::string_view value);

}  // namespace vp::fsops
