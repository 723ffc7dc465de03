// The minisign texts that reach the updates from outside: the signature file that comes with a package
// and the public key of the settings. Whatever the bytes, a parsed signature written out again parses
// to the same fields, a key likewise; the release binding holds exactly when the trusted comment names
// the release as whole words; and nothing verifies against the fuzzer's own key but the signatures made
// with it.
#include <sodium.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "vp/update/minisign.hpp"

namespace {

using namespace vp::update;
using Bytes = std::vector<std::uint8_t>;

constexpr std::string_view kPackage = "velloran planner fuzz package";
constexpr std::string_view kComment = "timestamp:1 file:p version:1.4.1 platform:linux-x86_64";

void check(bool ok) {
  if (!ok) std::abort();
}

std::string base64(const Bytes& bytes) {
  std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), bytes.data(), bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  out.pop_back();  // the terminating NUL
  return out;
}

template <std::size_t N>
void append(Bytes& out, const std::array<std::uint8_t, N>& part) {
  out.insert(out.end(), part.begin(), part.end());
}

std::string signature_file(const Signature& s) {
  Bytes line{'E', static_cast<std::uint8_t>(s.prehashed ? 'D' : 'd')};
  append(line, s.key_id);
  append(line, s.signature);
  Bytes global;
  append(global, s.global_signature);
  // Line breaks of "\r\n": a trusted comment that ends in "\r" keeps it when read again.
  return "untrusted comment: again\r\n" + base64(line) + "\r\ntrusted comment: " + s.trusted_comment + "\r\n" +
         base64(global) + "\r\n";
}

std::string key_setting(const PublicKey& key) {
  Bytes line{'E', 'd'};
  append(line, key.key_id);
  append(line, key.key);
  const std::string file = "untrusted comment: again\n" + base64(line) + "\n";
  return base64(Bytes(file.begin(), file.end()));
}

bool same(const Signature& a, const Signature& b) {
  return a.prehashed == b.prehashed && a.key_id == b.key_id && a.signature == b.signature &&
         a.trusted_comment == b.trusted_comment && a.global_signature == b.global_signature;
}

// The fuzzer's own key pair and the two signatures (legacy and pre-hashed) it made of the package.
struct Signer {
  PublicKey key;
  Signature legacy, prehashed;

  Signer() {
    check(sodium_init() >= 0);
    std::array<std::uint8_t, crypto_sign_SEEDBYTES> seed;
    seed.fill(0x2a);
    std::array<std::uint8_t, crypto_sign_SECRETKEYBYTES> secret;
    crypto_sign_seed_keypair(key.key.data(), secret.data(), seed.data());
    key.key_id = {1, 2, 3, 4, 5, 6, 7, 8};
    legacy = sign(secret, false);
    prehashed = sign(secret, true);
  }

  Signature sign(const std::array<std::uint8_t, crypto_sign_SECRETKEYBYTES>& secret, bool hashed) const {
    Signature s;
    s.prehashed = hashed;
    s.key_id = key.key_id;
    s.trusted_comment = kComment;
    std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest;
    const auto* package = reinterpret_cast<const std::uint8_t*>(kPackage.data());
    crypto_generichash(digest.data(), digest.size(), package, kPackage.size(), nullptr, 0);
    if (hashed) {
      crypto_sign_detached(s.signature.data(), nullptr, digest.data(), digest.size(), secret.data());
    } else {
      crypto_sign_detached(s.signature.data(), nullptr, package, kPackage.size(), secret.data());
    }
    Bytes global(s.signature.begin(), s.signature.end());
    global.insert(global.end(), kComment.begin(), kComment.end());
    crypto_sign_detached(s.global_signature.data(), nullptr, global.data(), global.size(), secret.data());
    return s;
  }
};

// The words of a trusted comment, found another way: a word is bounded by blanks, tabs or the ends.
bool names_word(std::string comment, std::string_view word) {
  for (char& c : comment) {
    if (c == '\t') c = ' ';
  }
  return (" " + comment + " ").find(" " + std::string(word) + " ") != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Signer signer;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::span<const std::uint8_t> package(reinterpret_cast<const std::uint8_t*>(kPackage.data()), kPackage.size());

  if (auto signature = parse_signature(text)) {
    check(signature->trusted_comment.find('\n') == std::string::npos);
    auto again = parse_signature(signature_file(*signature));
    check(again && same(*again, *signature));
    if (verify_signature(signer.key, *signature, package)) {
      check(same(*signature, signature->prehashed ? signer.prehashed : signer.legacy));
    }
  } else {
    check(signature.error().starts_with("the update signature is malformed: "));
  }

  if (auto key = parse_public_key(text)) {
    auto again = parse_public_key(key_setting(*key));
    check(again && again->key_id == key->key_id && again->key == key->key);
  } else {
    check(key.error() == "the update public key is malformed");
  }

  // The bytes as a trusted comment.
  Signature commented;
  commented.trusted_comment = text;
  const bool bound = check_release_binding(commented, "1.4.1", "linux-x86_64").has_value();
  check(bound == (names_word(commented.trusted_comment, "version:1.4.1") &&
                  names_word(commented.trusted_comment, "platform:linux-x86_64")));
  return 0;
}
