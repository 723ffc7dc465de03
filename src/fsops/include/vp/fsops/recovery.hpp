// The recovery folder inside the settings folder: drafts, kept copies and previous versions.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vp/fsops/errors.hpp"
#include "vp/fsops/settings.hpp"

namespace vp::fsops {

inline constexpr std::size_t RECOVERY_NAME_MAX = 199;

// The settings folder joined with "recovery", created with every missing parent on each call.
[[nodiscard]] CodedResult<os::Path> recovery_dir(const SettingsSource& source);

// 1 to 199 ASCII letters, digits, "-", "." and "_", not starting with ".".
[[nodiscard]] bool is_valid_recovery_name(std::string_view name);

// Answers the written file's full path.
[[nodiscard]] CodedResult<std::string> write_recovery(const SettingsSource& source, std::string_view name,
                                                      std::string_view content);
// Nothing when the file does not exist.
[[nodiscard]] CodedResult<std::optional<std::string>> read_recovery(const SettingsSource& source,
                                                                    std::string_view name);
// A missing file is success.
[[nodiscard]] CodedResult<void> delete_recovery(const SettingsSource& source, std::string_view name);
// Every entry's name in the system's order, unfiltered.
[[nodiscard]] CodedResult<std::vector<std::string>> list_recovery(const SettingsSource& source);

}  // namespace vp::fsops
