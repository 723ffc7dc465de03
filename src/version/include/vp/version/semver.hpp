// Version numbers: "MAJOR.MINOR.PATCH", optionally "-pre.release" and "+build" (semantic versioning). The
// program's own version (its package facts) and the versions that releases offer are read by this one
// rule.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace vp::version {

struct Version {
  std::uint64_t major = 0, minor = 0, patch = 0;
  std::vector<std::string> pre;    // pre-release identifiers; empty for a release
  std::vector<std::string> build;  // build metadata; no part of the precedence
};

// The version, or what is wrong with the text ("leading zero in minor version", ...).
[[nodiscard]] std::expected<Version, std::string> parse_version(std::string_view text);

// True when a takes precedence over b: the build part is ignored, a pre-release precedes its release, and
// pre-release identifiers compare as numbers when numeric (any length) and before alphanumeric ones.
[[nodiscard]] bool is_newer(const Version& a, const Version& b);

}  // namespace vp::version
