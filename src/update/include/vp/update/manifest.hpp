// The release manifest: which version is out, its notes and, per platform, the package and its
// signature. The format is described in docs/updates.md.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace vp::update {

struct Release {
  std::string version;
  std::string notes;                    // "" when the manifest has none
  std::optional<std::string> pub_date;  // as written in the manifest
  std::string platform;                 // the platform key the package is for
  std::string url;                      // the package
  std::string signature;                // the text of the package's minisign signature file
};

// The key of this build in the manifest's "platforms" ("linux-x86_64").
[[nodiscard]] std::string_view platform_key();

// The release that the manifest offers to a program of `current_version` on `platform`: nothing when
// the manifest's version is not newer; an error text when the manifest is unusable.
[[nodiscard]] std::expected<std::optional<Release>, std::string> select_release(std::string_view manifest,
                                                                                std::string_view current_version,
                                                                                std::string_view platform);

}  // namespace vp::update
