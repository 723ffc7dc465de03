// Reads and writes of single files inside a workspace folder.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "vp/fsops/errors.hpp"
#include "vp/fsops/request.hpp"
#include "vp/fsops/settings.hpp"
#include "vp/fsops/stamp.hpp"

namespace vp::fsops {

struct ReadTextResult {
  std::string content;
  FileStamp stamp;
};

[[nodiscard]] nlohmann::ordered_json to_json(const ReadTextResult& result);

[[nodiscard]] CodedResult<ReadTextResult> read_text(std::string_view root, std::string_view rel);

// Nothing when the file does not exist.
[[nodiscard]] CodedResult<std::optional<FileStamp>> file_stamp(std::string_view root, std::string_view rel);

// Mode "create" never overwrites. Any other mode replaces: unguarded without an expected hash, otherwise
// only when the current file's hash equals it, keeping the replaced version as "previous-<hash of
// root>.json" in the recovery folder. Answers the stamp of the file as read back.
[[nodiscard]] CodedResult<FileStamp> write_text_guarded(const SettingsSource& settings, std::string_view root,
                                                        std::string_view rel, std::string_view content,
                                                        std::string_view mode,
                                                        std::optional<std::string_view> expected_hash);

[[nodiscard]] CodedResult<os::Bytes> read_bytes(std::string_view root, std::string_view rel);

// The body is the content; headers "x-root", "x-rel" and "x-mode" ("replace" allows overwriting).
[[nodiscard]] CodedResult<void> write_bytes(const RawRequest& request);

}  // namespace vp::fsops
