/*
 * Parses minisign public keys and signature files and checks a package against them with
 * libsodium: the key id must match, the Ed25519 signature must hold over the data or, in the
 * prehashed form, over its BLAKE2b-512 hash, and a second signature must hold over the signature
 * bytes plus the trusted comment. Only after these does verify_package look for the version and
 * platform words in the trusted comment.
 */
#include "vp/update/minisign.hpp"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

namespace vp::update {
namespace {

constexpr std::string_view kUntrusted = "untrusted comment:";
constexpr std::string_view kTrusted = "trusted comment: ";

std::string malformed_signature(std::string_view what) {
  return "the update signature is malformed: " + std::string(what);
}

std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text) {
  // Three bytes per four characters plus room for a partial group: a 100-character line gets 78
  // bytes, enough for the 74 of a signature.
  std::vector<std::uint8_t> out(text.size() / 4 * 3 + 3);
  std::size_t length = 0;
  const char* end = nullptr;
  // The end pointer must reach the last character, so a space, line break or any trailing text in
  // the input makes the decode fail.
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  out.resize(length);
  return out;
}

// Lines without their line breaks ("\n" or "\r\n"); a final line break ends the last line.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    auto at = text.find('\n');
    auto line = text.substr(0, at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (at == std::string_view::npos) break;
    text.remove_prefix(at + 1);
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

bool ready() {
  // sodium_init runs once; it answers 1 when already initialised, so any value from 0 up counts as
  // ready.
  static const bool ok = sodium_init() >= 0;
  return ok;
}

}  // namespace

std::expected<PublicKey, std::string> parse_public_key(std::string_view setting) {
  const std::string bad = "the update public key is malformed";
  auto file = base64_decode(setting);
  if (!file) return std::unexpected(bad);
  // The decoded setting is itself the text of a public-key file: an untrusted comment line, then a
  // base64 line.
  const std::string_view text(reinterpret_cast<const char*>(file->data()), file->size());
  auto lines = lines_of(text);
  if (lines.size() != 2 || !lines[0].starts_with(kUntrusted)) return std::unexpected(bad);
  auto key = base64_decode(lines[1]);
  // 42 bytes: the algorithm "Ed", the 8-byte key id at offset 2 and the 32-byte Ed25519 key at
  // offset 10.
  if (!key || key->size() != 42 || (*key)[0] != 'E' || (*key)[1] != 'd') return std::unexpected(bad);
  PublicKey out;
  std::copy_n(key->begin() + 2, 8, out.key_id.begin());
  std::copy_n(key->begin() + 10, 32, out.key.begin());
  return out;
}

std::expected<Signature, std::string> parse_signature(std::string_view text) {
  auto lines = lines_of(text);
  if (lines.size() != 4) return std::unexpected(malformed_signature("it does not have four lines"));
  if (!lines[0].starts_with(kUntrusted)) {
    return std::unexpected(malformed_signature("the first line is not an untrusted comment"));
  }
  auto sig = base64_decode(lines[1]);
  // 74 bytes: two algorithm bytes, the 8-byte key id and the 64-byte signature.
  if (!sig || sig->size() != 74) return std::unexpected(malformed_signature("the signature line is not valid"));
  Signature out;
  if ((*sig)[0] == 'E' && (*sig)[1] == 'd') {
    out.prehashed = false;
  } else if ((*sig)[0] == 'E' && (*sig)[1] == 'D') {
    out.prehashed = true;
  } else {
    return std::unexpected(malformed_signature("unknown signature algorithm"));
  }
  std::copy_n(sig->begin() + 2, 8, out.key_id.begin());
  std::copy_n(sig->begin() + 10, 64, out.signature.begin());
  if (!lines[2].starts_with(kTrusted)) {
    return std::unexpected(malformed_signature("the third line is not a trusted comment"));
  }
  // Only the prefix is stripped; the rest, exactly as written, is what the global signature
  // covers.
  out.trusted_comment = std::string(lines[2].substr(kTrusted.size()));
  auto global = base64_decode(lines[3]);
  if (!global || global->size() != 64) {
    return std::unexpected(malformed_signature("the trusted comment's signature line is not valid"));
  }
  std::copy_n(global->begin(), 64, out.global_signature.begin());
  return out;
}

std::expected<void, std::string> verify_signature(const PublicKey& key, const Signature& signature,
                                                  std::span<const std::uint8_t> data) {
  if (!ready()) return std::unexpected(std::string("the signature library could not be initialised"));
  if (signature.key_id != key.key_id)
    return std::unexpected(std::string("the update package is signed with another key"));

  // crypto_generichash_BYTES_MAX is 64, so the prehashed form verifies against the unkeyed
  // BLAKE2b-512 digest of the whole package instead of its bytes.
  std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest{};
  std::span<const std::uint8_t> message = data;
  if (signature.prehashed) {
    crypto_generichash(digest.data(), digest.size(), data.data(), data.size(), nullptr, 0);
    message = digest;
  }
  if (crypto_sign_verify_detached(signature.signature.data(), message.data(), message.size(), key.key.data()) != 0) {
    return std::unexpected(std::string("the update package does not match its signature"));
  }

  // The global message is the 64 signature bytes followed by the trusted comment text, so a
  // 30-character comment makes a 94-byte message.
  std::vector<std::uint8_t> global(signature.signature.begin(), signature.signature.end());
  global.insert(global.end(), signature.trusted_comment.begin(), signature.trusted_comment.end());
  if (crypto_sign_verify_detached(signature.global_signature.data(), global.data(), global.size(), key.key.data()) !=
      0) {
    return std::unexpected(std::string("the trusted comment of the update signature does not match its signature"));
  }
  return {};
}

std::expected<void, std::string> check_release_binding(const Signature& signature, std::string_view version,
                                                       std::string_view platform) {
  const std::string want_version = "version:" + std::string(version);
  const std::string want_platform = "platform:" + std::string(platform);
  bool has_version = false, has_platform = false;
  std::string_view rest = signature.trusted_comment;
  // Words are split on spaces and tabs and compared whole: "version:1.4.0-beta" does not satisfy
  // version "1.4.0", and other words are ignored.
  while (!rest.empty()) {
    auto start = rest.find_first_not_of(" \t");
    if (start == std::string_view::npos) break;
    rest.remove_prefix(start);
    auto word = rest.substr(0, rest.find_first_of(" \t"));
    rest.remove_prefix(word.size());
    has_version = has_version || word == want_version;
    has_platform = has_platform || word == want_platform;
  }
  if (!has_version || !has_platform) {
    return std::unexpected("the update package is not signed for version " + std::string(version) + " on " +
                           std::string(platform));
  }
  return {};
}

std::expected<void, std::string> verify_package(std::string_view public_key_setting, std::string_view signature_text,
                                                std::span<const std::uint8_t> data, std::string_view version,
                                                std::string_view platform) {
  auto key = parse_public_key(public_key_setting);
  if (!key) return std::unexpected(key.error());
  auto signature = parse_signature(signature_text);
  if (!signature) return std::unexpected(signature.error());
  // The binding is checked only after both signatures hold, so the words it reads come from a
  // comment signed with the key.
  if (auto ok = verify_signature(*key, *signature, data); !ok) return ok;
  return check_release_binding(*signature, version, platform);
}

}  // namespace vp::update
