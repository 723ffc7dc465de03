// The byte rules of text shared across the program: UTF-8, percent-decoding, ASCII letters and digits, and
// XML escaping. Pure functions, so that the file service, the shell, the built-in page's request paths and
// the updates can share them without depending on one another.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vp::encoding {

[[nodiscard]] bool is_utf8(std::span<const std::uint8_t> bytes);
[[nodiscard]] bool is_utf8(std::string_view text);

// The bytes read as UTF-8; every invalid sequence (a maximal ill-formed subpart) becomes U+FFFD.
[[nodiscard]] std::string utf8_lossy(std::string_view bytes);

// The code points of a UTF-8 text; nothing when it is not UTF-8.
[[nodiscard]] std::optional<std::u32string> code_points(std::string_view text);

// "%" and two hexadecimal digits become that byte; any other "%" stays. "+" stays "+".
[[nodiscard]] std::string percent_decode(std::string_view value);

// ASCII digits and letters only, whatever the locale.
[[nodiscard]] constexpr bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
[[nodiscard]] constexpr bool is_ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// One or more ASCII digits and nothing else.
[[nodiscard]] constexpr bool is_ascii_number(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!is_ascii_digit(c)) return false;
  }
  return true;
}

// Only the letters A to Z lowered; every other byte stays.
[[nodiscard]] char lower_ascii(char c);
[[nodiscard]] std::string lower_ascii(std::string_view text);
// Equal when the letters A to Z are taken for a to z.
[[nodiscard]] bool equals_ignoring_ascii_case(std::string_view a, std::string_view b);
[[nodiscard]] bool starts_with_ignoring_ascii_case(std::string_view text, std::string_view prefix);

// The text with XML's five special characters as entities ("&amp;", "&lt;", "&gt;", "&quot;", "&apos;"),
// so that a reader of XML or markup shows it as it was given.
[[nodiscard]] std::string xml_escape(std::string_view text);

}  // namespace vp::encoding
