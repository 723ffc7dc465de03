/*
 * Validates, repairs and decodes UTF-8, percent-decodes, folds ASCII case and escapes XML, all as
 * pure functions of their input. The three UTF-8 readers share sequence_at, so one rule decides
 * what a well-formed sequence is: is_utf8 stops at the first bad one, utf8_lossy swaps each
 * maximal ill-formed subpart for U+FFFD, and code_points refuses the whole text. The case helpers
 * are built on the one-byte lower_ascii, so bytes above 0x7F pass through and UTF-8 survives
 * lowering.
 */
#include "vp/encoding/encoding.hpp"

#include <cstring>

namespace vp::encoding {
namespace {

// Length of the well-formed sequence starting at `i`, or 0 with `consumed` set to the length of the
// maximal ill-formed subpart to replace.
std::size_t sequence_at(std::string_view s, std::size_t i, std::size_t& consumed) {
  // Callers keep i inside s; the lead byte picks how many continuation bytes follow and the
  // allowed range of the first one.
  const auto b = static_cast<std::uint8_t>(s[i]);
  if (b < 0x80) {
    consumed = 1;
    return 1;
  }
  std::size_t need = 0;
  std::uint8_t lo = 0x80, hi = 0xBF;
  // Narrowing only the first continuation byte shuts out overlong forms (E0, F0), UTF-16
  // surrogates (ED) and values past U+10FFFF (F4).
  if (b >= 0xC2 && b <= 0xDF) {
    need = 1;
  } else if (b == 0xE0) {
    need = 2, lo = 0xA0;
  } else if ((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF) {
    need = 2;
  } else if (b == 0xED) {
    need = 2, hi = 0x9F;
  } else if (b == 0xF0) {
    need = 3, lo = 0x90;
  } else if (b >= 0xF1 && b <= 0xF3) {
    need = 3;
  } else if (b == 0xF4) {
    need = 3, hi = 0x8F;
  } else {
    // Leads 80 to C1 and F5 to FF are never valid, and just that one byte is replaced.
    consumed = 1;
    return 0;
  }
  std::size_t j = i + 1;
  for (std::size_t k = 0; k < need; ++k) {
    if (j >= s.size()) break;
    const auto c = static_cast<std::uint8_t>(s[j]);
    if (c < lo || c > hi) break;
    // After the first continuation byte the range widens back to 80 to BF.
    lo = 0x80, hi = 0xBF;
    ++j;
  }
  // A stop short of need counts only the bytes checked: E2 82 followed by the end of text gives
  // consumed 2 and a result of 0, so both bytes become one U+FFFD.
  consumed = j - i;
  return consumed == need + 1 ? consumed : 0;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool is_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    // Plain ASCII, eight bytes at a time.
    while (i + 8 <= text.size()) {
      std::uint64_t word;
      std::memcpy(&word, text.data() + i, 8);
      // Any byte with its high bit set stops the fast path; memcpy reads the eight bytes without
      // any alignment demand.
      if (word & 0x8080808080808080ull) break;
      i += 8;
    }
    if (i >= text.size()) break;
    std::size_t consumed = 0;
    if (sequence_at(text, i, consumed) == 0) return false;
    i += consumed;
  }
  return true;
}

bool is_utf8(std::span<const std::uint8_t> bytes) {
  return is_utf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::size_t consumed = 0;
    if (sequence_at(bytes, i, consumed) == 0) {
      out += "\xEF\xBF\xBD";
    } else {
      out.append(bytes.substr(i, consumed));
    }
    i += consumed;
  }
  return out;
}

std::optional<std::u32string> code_points(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t consumed = 0;
    const std::size_t len = sequence_at(text, i, consumed);
    if (len == 0) return std::nullopt;
    const auto lead = static_cast<std::uint8_t>(text[i]);
    // The lead keeps 7, 5, 4 or 3 payload bits and each continuation adds six: C3 A9 gives (0x03
    // << 6) | 0x29 = 0xE9.
    char32_t c = len == 1 ? lead : len == 2 ? (lead & 0x1F) : len == 3 ? (lead & 0x0F) : (lead & 0x07);
    for (std::size_t k = 1; k < len; ++k) c = (c << 6) | (static_cast<std::uint8_t>(text[i + k]) & 0x3F);
    out += c;
    i += len;
  }
  return out;
}

std::string percent_decode(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    // Both digits must lie inside the text, so a trailing "%4" is copied as is; "%41" becomes "A"
    // and "%G1" stays.
    if (value[i] == '%' && i + 2 < value.size()) {
      const int hi = hex_value(value[i + 1]);
      const int lo = hex_value(value[i + 2]);
      if (hi >= 0 && lo >= 0) {
        // The decoded byte may be any value, so the result need not be UTF-8.
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += value[i];
  }
  return out;
}

char lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lower_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = lower_ascii(c);
  return out;
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  // Different lengths never match, which also keeps the indexing below within b.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower_ascii(a[i]) != lower_ascii(b[i])) return false;
  }
  return true;
}

bool starts_with_ignoring_ascii_case(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && equals_ignoring_ascii_case(text.substr(0, prefix.size()), prefix);
}

std::string xml_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace vp::encoding
