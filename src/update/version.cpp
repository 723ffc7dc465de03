#include "vp/update/version.hpp"

#include <algorithm>
#include <optional>
#include <vector>

#include "vp/encoding/encoding.hpp"

namespace vp::update {
namespace {

std::vector<std::string_view> split(std::string_view s, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    auto at = s.find(separator);
    parts.push_back(s.substr(0, at));
    if (at == std::string_view::npos) return parts;
    s.remove_prefix(at + 1);
  }
}

// One part of the page's comparison: a number's digits without leading zeros, or nothing for a part that
// is not one. Two such numbers compare by their length, then by their digits.
std::optional<std::string_view> page_part(const std::vector<std::string_view>& parts, std::size_t i) {
  if (i >= parts.size() || parts[i].empty()) return std::string_view("0");
  if (!encoding::is_ascii_number(parts[i])) return std::nullopt;
  auto digits = parts[i];
  while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
  return digits;
}

}  // namespace

bool page_counts_newer(std::string_view a, std::string_view b) {
  const auto left = split(a, '.'), right = split(b, '.');
  for (std::size_t i = 0; i < 3; ++i) {
    const auto x = page_part(left, i), y = page_part(right, i);
    if (!x || !y) return false;  // not a number: differs from everything, and is never the greater
    if (*x == *y) continue;
    return x->size() != y->size() ? x->size() > y->size() : *x > *y;
  }
  return false;
}

}  // namespace vp::update
