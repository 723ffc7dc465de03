// The identity of one version of a file: FNV-1a 64 of its bytes, their number and the last-write time.
#pragma once

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>

#include "vp/os/fs.hpp"

namespace vp::fsops {

// 16 lower-case hexadecimal digits.
[[nodiscard]] std::string fnv1a64_hex(std::span<const std::uint8_t> bytes);
[[nodiscard]] std::string fnv1a64_hex(std::string_view bytes);
// The hashes of two byte runs at once: the two chains are independent, so one core runs them side by
// side in the time of one.
[[nodiscard]] std::array<std::string, 2> fnv1a64_hex_pair(std::span<const std::uint8_t> first,
                                                          std::span<const std::uint8_t> second);

struct FileStamp {
  std::string hash;
  std::uint64_t size = 0;
  double mtime_ms = 0;  // whole milliseconds since 1970, truncated; 0 when unknown or before 1970
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// The stamp of bytes just read from `path`; the time comes from the path's metadata (links followed).
[[nodiscard]] FileStamp make_file_stamp(const os::Path& path, std::span<const std::uint8_t> bytes);
// The same for bytes whose hash is known already.
[[nodiscard]] FileStamp make_file_stamp(const os::Path& path, std::uint64_t size, std::string hash);

// {"hash":…,"size":…,"mtimeMs":…}; a whole mtimeMs prints with ".0".
void to_json(nlohmann::ordered_json& json, const FileStamp& stamp);

}  // namespace vp::fsops
