/*
 * Hashes bytes with 64-bit FNV-1a, prints each hash as fixed-width hex, and builds file stamps
 * from a hash, a size and the file's modification time.
 */
#include "vp/fsops/stamp.hpp"

#include <algorithm>

namespace vp::fsops {

namespace {

constexpr std::uint64_t kOffsetBasis = 0xcbf29ce484222325ull;
constexpr std::uint64_t kPrime = 0x100000001b3ull;

std::uint64_t fnv1a64(std::uint64_t hash, std::span<const std::uint8_t> bytes) {
  // Taking the running hash as an argument lets fnv1a64_hex_pair continue a chain after the shared
  // prefix.
  for (std::uint8_t b : bytes) hash = (hash ^ b) * kPrime;
  return hash;
}

std::string to_hex(std::uint64_t hash) {
  static constexpr char kDigits[] = "0123456789abcdef";
  // Filled from the right, one nibble per digit, so small values keep their leading zeros: 0x1f
  // gives "000000000000001f".
  std::string out(16, '0');
  for (int i = 15; i >= 0; --i) {
    out[static_cast<std::size_t>(i)] = kDigits[hash & 0xF];
    hash >>= 4;
  }
  return out;
}

}  // namespace

std::string fnv1a64_hex(std::span<const std::uint8_t> bytes) { return to_hex(fnv1a64(kOffsetBasis, bytes)); }

std::string fnv1a64_hex(std::string_view bytes) {
  return fnv1a64_hex(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::array<std::string, 2> fnv1a64_hex_pair(std::span<const std::uint8_t> first, std::span<const std::uint8_t> second) {
  const std::size_t common = std::min(first.size(), second.size());
  std::uint64_t a = kOffsetBasis, b = kOffsetBasis;
  for (std::size_t i = 0; i < common; ++i) {
    a = (a ^ first[i]) * kPrime;
    b = (b ^ second[i]) * kPrime;
  }
  // The longer run's tail finishes alone, so each result equals the single hash of its own run.
  a = fnv1a64(a, first.subspan(common));
  b = fnv1a64(b, second.subspan(common));
  return {to_hex(a), to_hex(b)};
}

FileStamp make_file_stamp(const os::Path& path, std::span<const std::uint8_t> bytes) {
  return make_file_stamp(path, bytes.size(), fnv1a64_hex(bytes));
}

FileStamp make_file_stamp(const os::Path& path, std::uint64_t size, std::string hash) {
  FileStamp stamp;
  stamp.hash = std::move(hash);
  stamp.size = size;
  if (auto meta = os::metadata(path); meta && meta->mtime_ns >= 0) {
    // Integer division truncates: 1,234,567,890 ns gives 1234 ms. A failed lookup or a negative
    // time leaves 0.
    const std::int64_t whole_ms = meta->mtime_ns / 1'000'000;  // the page's stamps are whole milliseconds
    stamp.mtime_ms = static_cast<double>(whole_ms);
  }
  return stamp;
}

void to_json(nlohmann::ordered_json& json, const FileStamp& stamp) {
  json = {{"hash", stamp.hash}, {"size", stamp.size}, {"mtimeMs", stamp.mtime_ms}};
}

}  // namespace vp::fsops
