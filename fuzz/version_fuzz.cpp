// Version texts: the manifest's and the running program's (the updates' parse), and the host
// configuration's own parse of the same grammar. Whatever the bytes, the two parses agree; a parsed
// version written out again parses to itself; and "newer than" is a strict order over the versions of
// the input's first three lines.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vp/main/host_config.hpp"
#include "vp/update/version.hpp"

namespace vp::main {
// The fuzzer links the host configuration for its version parse only; the icon built into the program
// is not part of it.
std::span<const std::uint8_t> window_icon_png() { return {}; }
}  // namespace vp::main

namespace {

using vp::update::is_newer;
using vp::update::parse_version;
using vp::update::Version;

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
  return out;
}

bool same(const Version& a, const Version& b) {
  return a.major == b.major && a.minor == b.minor && a.patch == b.patch && a.pre == b.pre;
}

std::optional<Version> parsed_line(std::string_view line) {
  const auto version = parse_version(line);
  const auto host = vp::main::parse_semver(line);
  check(version.has_value() == host.has_value());
  if (!version) return std::nullopt;
  check(version->major == host->major && version->minor == host->minor && version->patch == host->patch);
  check(joined(version->pre) == host->pre);
  const auto again = parse_version(written(*version));
  check(again && same(*again, *version));
  check(!is_newer(*version, *version));
  return version;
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
      if (!is_newer(a, b) && !is_newer(b, a)) check(same(a, b));
      for (const auto& c : versions) {
        if (is_newer(a, b) && is_newer(b, c)) check(is_newer(a, c));
      }
    }
  }
  return 0;
}
