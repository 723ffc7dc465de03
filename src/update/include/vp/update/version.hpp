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

// The page's own rule for "newer": the first three "."-separated parts of the texts, compared as numbers
// (a missing or empty part is 0); at the first position where they differ, a part that is not a plain
// number answers false. So "1.4.1-beta.1" is not newer than "1.4.0" (its third part is "1-beta"), while
// "1.5.0-beta" is.
[[nodiscard]] bool page_counts_newer(std::string_view a, std::string_view b);

}  // namespace vp::update
