/*
 * Converts bytes to padded standard base64 and back. Encoding packs each three bytes into a 24-bit
 * number and writes four 6-bit indices into the alphabet. Decoding reverses this through a
 * 256-entry table built at compile time from the same alphabet, in which -1 marks bytes outside
 * it. Failures come back as a text in std::expected.
 */
#include "base64.hpp"

#include <array>

namespace vp::tools {
namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Built constexpr, so the table costs nothing at run time. '=' maps to -1, so the decoder accepts
// it only in places where it skips the lookup.
constexpr std::array<int, 256> decoding_table() {
  std::array<int, 256> table{};
  table.fill(-1);
  for (std::size_t i = 0; i < kAlphabet.size(); ++i)
    table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int>(i);
  return table;
}

}  // namespace

std::string base64_encode(std::span<const std::uint8_t> bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t n = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += kAlphabet[(n >> 6) & 63];
    out += kAlphabet[n & 63];
  }
  if (const std::size_t rest = bytes.size() - i; rest > 0) {
    // For one or two trailing bytes, the missing bytes count as zero. For example, the single byte
    // 0x4D gives n = 0x4D0000, which yields indices 19 and 16 and the output "TQ==".
    const std::uint32_t n = (bytes[i] << 16) | (rest == 2 ? bytes[i + 1] << 8 : 0);
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += rest == 2 ? kAlphabet[(n >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::expected<std::vector<std::uint8_t>, std::string> base64_decode(std::string_view text) {
  static constexpr auto kTable = decoding_table();
  // Empty text passes this check and decodes to no bytes.
  if (text.size() % 4 != 0) return std::unexpected(std::string("base64 text length is not a multiple of 4"));
  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    // Only the final group may count '=' in its last two places. Those places are read as zero
    // bits.
    const int pad = last ? (text[i + 3] == '=') + (text[i + 2] == '=') : 0;
    std::uint32_t n = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      const bool padding = k >= 4 - static_cast<std::size_t>(pad);
      const int v = padding ? 0 : kTable[static_cast<unsigned char>(text[i + k])];
      if (v < 0) return std::unexpected(std::string("invalid base64 text"));
      n = (n << 6) | static_cast<std::uint32_t>(v);
    }
    // pad sets how many of the 24 bits are real data: pad 0 yields 3 bytes, pad 1 yields 2 and pad
    // 2 yields 1.
    out.push_back(static_cast<std::uint8_t>(n >> 16));
    if (pad < 2) out.push_back(static_cast<std::uint8_t>(n >> 8));
    if (pad < 1) out.push_back(static_cast<std::uint8_t>(n));
  }
  return out;
}

}  // namespace vp::tools
