// Version numbers of releases: "MAJOR.MINOR.PATCH", optionally "-pre.release" and "+build".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vp::update {

struct Version {
  std::uint64_t major = 0, minor = 0, patch = 0;
  std::vector<std::string> pre;  // pre-release identifiers; empty for a release
};

[[nodiscard]] std::optional<Version> parse_version(std::string_view text);

// True when a takes precedence over b (the build part is ignored; a pre-release precedes its release).
[[nodiscard]] bool is_newer(const Version& a, const Version& b);

}  // namespace vp::update
