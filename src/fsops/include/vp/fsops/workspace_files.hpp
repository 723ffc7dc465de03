// Reads and writes of single files inside a workspace folder.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "vp/fsops/errors.hpp"
#include "vp/fsops/settings.hpp"
#include "vp/fsops/stamp.hpp"
#include "vp/os/atomic_write.hpp"

namespace vp::fsops {

struct ReadTextResult {
  std::string content;
  FileStamp stamp;
};

void to_json(nlohmann::ordered_json& json, const ReadTextResult& result);

[[nodiscard]] CodedResult<ReadTextResult> read_text(std::string_view root, std::string_view rel);

// Nothing when the file does not exist.
[[nodiscard]] CodedResult<std::optional<FileStamp>> file_stamp(std::string_view root, std::string_view rel);

// Overwrite::forbidden never overwrites. Overwrite::allowed replaces: unguarded without an expected hash,
// otherwise only when the current file's hash equals it, keeping the replaced version as "previous-<hash
// of root>.json" in the recovery folder. Answers the stamp of the file as read back.
[[nodiscard]] CodedResult<FileStamp> write_text_guarded(const SettingsSource& settings, std::string_view root,
                                                        std::string_view rel, std::string_view content,
                                                        os::Overwrite overwrite,
                                                        std::optional<std::string_view> expected_hash);

[[nodiscard]] CodedResult<os::Bytes> read_bytes(std::string_view root, std::string_view rel);

[[nodiscard]] CodedResult<void> write_bytes(std::string_view root, std::string_view rel, os::Overwrite overwrite,
                                            const os::WriteSource& content);

}  // namespace vp::fsops
