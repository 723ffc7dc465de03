#include "vp/fsops/stamp.hpp"

namespace vp::fsops {

std::string fnv1a64_hex(std::span<const std::uint8_t> bytes) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (std::uint8_t b : bytes) {
    hash ^= b;
    hash *= 0x100000001b3ull;
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out(16, '0');
  for (int i = 15; i >= 0; --i) {
    out[static_cast<std::size_t>(i)] = kDigits[hash & 0xF];
    hash >>= 4;
  }
  return out;
}

std::string fnv1a64_hex(std::string_view bytes) {
  return fnv1a64_hex(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

FileStamp make_file_stamp(const os::Path& path, std::span<const std::uint8_t> bytes) {
  FileStamp stamp;
  stamp.hash = fnv1a64_hex(bytes);
  stamp.size = bytes.size();
  if (auto meta = os::metadata(path); meta && meta->mtime_ns >= 0) {
    stamp.mtime_ms = static_cast<double>(meta->mtime_ns / 1'000'000);
  }
  return stamp;
}

nlohmann::ordered_json to_json(const FileStamp& stamp) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["hash"] = stamp.hash;
  out["size"] = stamp.size;
  out["mtimeMs"] = stamp.mtime_ms;
  return out;
}

}  // namespace vp::fsops
