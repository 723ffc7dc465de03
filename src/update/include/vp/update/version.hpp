// The page's rule of "newer" for release versions (the program's own rule is vp/version/semver.hpp).
#pragma once

#include <string_view>

namespace vp::update {

// The page's own rule for "newer": the first three "."-separated parts of the texts, compared as numbers
// (a missing or empty part is 0); at the first position where they differ, a part that is not a plain
// number answers false. So "1.4.1-beta.1" is not newer than "1.4.0" (its third part is "1-beta"), while
// "1.5.0-beta" is.
[[nodiscard]] bool page_counts_newer(std::string_view a, std::string_view b);

}  // namespace vp::update
