// Version texts: the manifest's, and the running program's own in its host configuration, read by one
// rule. Whatever the bytes, a parsed version written out again parses to itself; and "newer than" is a
// strict order over the versions of the input's first three lines.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vp/version/semver.hpp"

namespace {

using vp::version::is_newer;
using vp::version::parse_version;
using vp::version::Version;

void check(bool ok) {
  if (!ok) std::abort();
}

std::string joined(const std::vector<std::string>& parts) {
  std::string out;
  for (const auto& part : parts) out += (out.empty() ? "" : ".") + part;
  return out;
}

std::string written(const Version& v) {
  std::string out = std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
  if (!v.pre.empty()) out += "-" + joined(v.pre);
  if (!v.build.empty()) out += "+" + joined(v.build);
  return out;
}

// The same version, or the same but for its build part (which has no say in precedence).
bool same(const Version& a, const Version& b, bool with_build) {
  return a.major == b.major && a.minor == b.minor && a.patch == b.patch && a.pre == b.pre &&
         (!with_build || a.build == b.build);
}

std::optional<Version> parsed_line(std::string_view line) {
  auto version = parse_version(line);
  if (!version) return std::nullopt;
  const auto again = parse_version(written(*version));
  check(again && same(*again, *version, true));
  check(!is_newer(*version, *version));
  return std::move(*version);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<Version> versions;
  for (int line = 0; line < 3; ++line) {
    const auto end = text.find('\n');
    if (auto version = parsed_line(text.substr(0, end))) versions.push_back(std::move(*version));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  for (const auto& a : versions) {
    for (const auto& b : versions) {
      check(!(is_newer(a, b) && is_newer(b, a)));
      // Equal precedence: the same version but for its build part.
      if (!is_newer(a, b) && !is_newer(b, a)) check(same(a, b, false));
      for (const auto& c : versions) {
        if (is_newer(a, b) && is_newer(b, c)) check(is_newer(a, c));
      }
    }
  }
  return 0;
}
