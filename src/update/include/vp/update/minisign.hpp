// Checking minisign signatures (Ed25519; legacy and pre-hashed BLAKE2b-512 forms).
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace vp::update {

struct PublicKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> key{};
};

struct Signature {
  bool prehashed = false;  // "ED": the signature covers the BLAKE2b-512 hash of the data
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;
  std::array<std::uint8_t, 64> global_signature{};  // over signature + trusted comment
};

// The public key as the update settings hold it: the base64 text of a minisign public-key file.
[[nodiscard]] std::expected<PublicKey, std::string> parse_public_key(std::string_view setting);

// The text of a minisign signature file.
[[nodiscard]] std::expected<Signature, std::string> parse_signature(std::string_view text);

// Checks the key id, the signature over the data and the signature over the trusted comment.
[[nodiscard]] std::expected<void, std::string> verify_signature(const PublicKey& key, const Signature& signature,
                                                                std::span<const std::uint8_t> data);

// The trusted comment must name the release it was made for: among its blank-separated words
// "version:<version>" and "platform:<platform>".
[[nodiscard]] std::expected<void, std::string> check_release_binding(const Signature& signature,
                                                                     std::string_view version,
                                                                     std::string_view platform);

// All of the above: the package is the one the key's owner signed for that version and platform.
[[nodiscard]] std::expected<void, std::string> verify_package(std::string_view public_key_setting,
                                                              std::string_view signature_text,
                                                              std::span<const std::uint8_t> data,
                                                              std::string_view version, std::string_view platform);

}  // namespace vp::update
