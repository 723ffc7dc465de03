// Numbered versions of a data file whose content can be checked whole: the number, then padding whose
// length and letter depend on it. A torn or mixed file never equals the version its header names.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vp::test {

inline std::string version_text(std::uint64_t n) {
  const std::size_t pad = 1000 + (n * 7919) % 150000;
  return "{\"version\":" + std::to_string(n) + ",\"pad\":\"" + std::string(pad, static_cast<char>('a' + n % 26)) +
         "\"}";
}

// The version a content claims to be, when it is exactly that version.
inline std::optional<std::uint64_t> version_of(std::string_view content) {
  constexpr std::string_view kHead = "{\"version\":";
  if (!content.starts_with(kHead)) return std::nullopt;
  std::uint64_t n = 0;
  std::size_t i = kHead.size();
  if (i >= content.size() || content[i] < '0' || content[i] > '9') return std::nullopt;
  while (i < content.size() && content[i] >= '0' && content[i] <= '9')
    n = n * 10 + static_cast<std::uint64_t>(content[i++] - '0');
  if (content != version_text(n)) return std::nullopt;
  return n;
}

}  // namespace vp::test
