/*
 * Parses semantic version text into Version and orders two versions by precedence. parse_version
 * strips the build part first and then the pre-release part, so a hyphen inside build metadata
 * never starts a pre-release. It then reads the remaining major.minor.patch with parse_number;
 * identifiers checks the dotted parts, and is_newer ranks pre-release parts with
 * compare_identifier.
 */
#include "vp/version/semver.hpp"

#include "vp/encoding/encoding.hpp"

namespace vp::version {
namespace {

using encoding::is_ascii_alpha;
using encoding::is_ascii_digit;

std::expected<std::uint64_t, std::string> parse_number(std::string_view part, std::string_view what) {
  if (part.empty()) return std::unexpected("empty " + std::string(what) + " version number");
  // A lone "0" is allowed; "01" is not.
  if (part.size() > 1 && part[0] == '0') return std::unexpected("leading zero in " + std::string(what) + " version");
  std::uint64_t value = 0;
  for (const char c : part) {
    if (!is_ascii_digit(c)) return std::unexpected("invalid character in " + std::string(what) + " version");
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // value * 10 + digit fits exactly when value <= (UINT64_MAX - digit) / 10, so this rejects the
    // digit before the multiplication could wrap.
    if (value > (UINT64_MAX - digit) / 10) return std::unexpected(std::string(what) + " version too large");
    value = value * 10 + digit;
  }
  return value;
}

// Dot-separated identifiers of [0-9A-Za-z-]; in a pre-release, numeric ones have no leading zero but may be
// of any length.
std::expected<std::vector<std::string>, std::string> identifiers(std::string_view text, bool pre_release) {
  const std::string what = pre_release ? "pre-release" : "build metadata";
  std::vector<std::string> out;
  std::size_t start = 0;
  // Using <= lets an empty text or a trailing dot produce one last empty identifier, which is then
  // rejected; "a..b" fails the same way.
  while (start <= text.size()) {
    auto end = text.find('.', start);
    if (end == std::string_view::npos) end = text.size();
    const auto id = text.substr(start, end - start);
    if (id.empty()) return std::unexpected("empty identifier in " + what);
    for (const char c : id) {
      if (!is_ascii_digit(c) && !is_ascii_alpha(c) && c != '-') return std::unexpected("invalid character in " + what);
    }
    // Only numeric pre-release identifiers are checked for leading zeros; build metadata may keep
    // "001".
    if (pre_release && encoding::is_ascii_number(id) && id.size() > 1 && id[0] == '0') {
      return std::unexpected("leading zero in " + what);
    }
    out.emplace_back(id);
    start = end + 1;
  }
  return out;
}

int compare_identifier(std::string_view a, std::string_view b) {
  const bool na = encoding::is_ascii_number(a), nb = encoding::is_ascii_number(b);
  if (na && nb) {
    // Numbers without leading zeros order by length first, so "10" beats "9" without any
    // conversion, at any length.
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
  }
  // A numeric identifier ranks below an alphanumeric one.
  if (na != nb) return na ? -1 : 1;
  const int c = a.compare(b);
  return c < 0 ? -1 : (c == 0 ? 0 : 1);
}

}  // namespace

std::expected<Version, std::string> parse_version(std::string_view text) {
  Version v;
  if (const auto plus = text.find('+'); plus != std::string_view::npos) {
    auto build = identifiers(text.substr(plus + 1), false);
    if (!build) return std::unexpected(build.error());
    v.build = std::move(*build);
    text = text.substr(0, plus);
  }
  if (const auto dash = text.find('-'); dash != std::string_view::npos) {
    auto pre = identifiers(text.substr(dash + 1), true);
    if (!pre) return std::unexpected(pre.error());
    v.pre = std::move(*pre);
    text = text.substr(0, dash);
  }
  const auto dot1 = text.find('.');
  const auto dot2 = dot1 == std::string_view::npos ? dot1 : text.find('.', dot1 + 1);
  // Fewer than two dots fails here; text after a third dot stays in the patch part and fails there
  // as an invalid character.
  if (dot2 == std::string_view::npos) return std::unexpected("a version needs major.minor.patch");
  auto major = parse_number(text.substr(0, dot1), "major");
  auto minor = parse_number(text.substr(dot1 + 1, dot2 - dot1 - 1), "minor");
  auto patch = parse_number(text.substr(dot2 + 1), "patch");
  // All three parts are parsed, but the first failure in major, minor, patch order is the one
  // reported.
  if (!major) return std::unexpected(major.error());
  if (!minor) return std::unexpected(minor.error());
  if (!patch) return std::unexpected(patch.error());
  v.major = *major;
  v.minor = *minor;
  v.patch = *patch;
  return v;
}

bool is_newer(const Version& a, const Version& b) {
  if (a.major != b.major) return a.major > b.major;
  if (a.minor != b.minor) return a.minor > b.minor;
  if (a.patch != b.patch) return a.patch > b.patch;
  // If either side has no pre-release, a wins only when it is the release and b is not; two
  // releases with equal numbers give false.
  if (a.pre.empty() || b.pre.empty()) return a.pre.empty() && !b.pre.empty();
  const std::size_t n = std::min(a.pre.size(), b.pre.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (int c = compare_identifier(a.pre[i], b.pre[i]); c != 0) return c > 0;
  }
  // When one list is a prefix of the other, the longer one is newer, e.g. "alpha.1" over "alpha".
  return a.pre.size() > b.pre.size();
}

}  // namespace vp::version
