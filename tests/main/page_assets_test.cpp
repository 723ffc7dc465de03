// Checks on the page build as compiled into the executable. Its file names carry content hashes, so
// only what holds for any build is checked here.
#include "vp/main/page_assets.hpp"

#include <gtest/gtest.h>
#include <sodium.h>

#include <algorithm>
#include <string>

namespace {

using namespace vp::main;

// Builds a CSP hash source: the SHA-256 of the bytes, in standard padded base64, wrapped as
// 'sha256-…'. The buffer size from ENCODED_LEN includes room for the terminating NUL that
// `sodium_bin2base64` writes.
std::string sha256_source(const Bytes& bytes) {
  unsigned char hash[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(hash, bytes.data(), bytes.size());
  char b64[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(b64, sizeof b64, hash, sizeof hash, sodium_base64_VARIANT_ORIGINAL);
  return "'sha256-" + std::string(b64) + "'";
}

TEST(BuiltInPage, EveryEntryDecompressesUnderAUniqueSortedKey) {
  const auto table = page_asset_table();
  const auto entries = table.entries();
  ASSERT_FALSE(entries.empty());
  // `is_sorted` fails wherever a key is less than or equal to the one before it, so it already
  // demands strictly rising keys. `adjacent_find` states the no-duplicates rule on its own.
  EXPECT_TRUE(std::ranges::is_sorted(entries, std::ranges::less_equal{}, &AssetEntry::key));
  EXPECT_EQ(std::ranges::adjacent_find(entries, {}, &AssetEntry::key), entries.end());
  for (const auto& e : entries) {
    EXPECT_TRUE(e.key.starts_with('/')) << e.key;
    // `get` must yield the decompressed content for every key, and `find` must return the very
    // entry that was iterated, not a copy.
    EXPECT_TRUE(table.get(e.key)) << e.key;
    EXPECT_EQ(table.find(e.key), &e);
  }
  ASSERT_NE(table.find("/index.html"), nullptr);
  ASSERT_NE(table.find("/favicon.png"), nullptr);
}

TEST(BuiltInPage, OneDigestPerScriptOfItsUncompressedBytes) {
  const auto table = page_asset_table();
  std::vector<std::string> want;
  for (const auto& e : table.entries()) {
    // Digests are taken over the uncompressed bytes of each .js or .mjs entry in table order.
    // `script_digests` must match that list exactly, in the same order.
    if (e.key.ends_with(".js") || e.key.ends_with(".mjs")) want.push_back(sha256_source(*table.get(e.key)));
  }
  ASSERT_FALSE(want.empty());
  // the document has no inline script of its own
  EXPECT_EQ(table.script_digests("/index.html"), want);
}

TEST(BuiltInPage, ServesTheDocumentUnderThePolicy) {
  const auto& server = page_asset_server();
  // "/" serves the HTML document with its nonce placeholder replaced.
  const auto r = server.serve("/");
  ASSERT_EQ(r.status, 200);
  EXPECT_EQ(r.content_type, "text/html");
  const std::string body(r.body.begin(), r.body.end());
  EXPECT_EQ(body.find("__VP_STYLE_NONCE__"), std::string::npos);
  EXPECT_NE(body.find("<title>Velloran Planner</title>"), std::string::npos);
  ASSERT_TRUE(r.content_security_policy);
  const auto& policy = *r.content_security_policy;
  // The served policy is the host policy with a nonce added to style-src, and with the script
  // digests appearing in it.
  EXPECT_TRUE(
      policy.starts_with("default-src 'self' ipc: ipc://localhost; img-src 'self' blob: data:; "
                         "style-src 'self' 'unsafe-inline' 'nonce-"))
      << policy;
  for (const auto& digest : page_asset_table().script_digests("/index.html")) {
    EXPECT_NE(policy.find(digest), std::string::npos) << digest;
  }
  EXPECT_TRUE(policy.ends_with("; connect-src 'self' ipc: ipc://localhost")) << policy;
}

TEST(BuiltInPage, ServesTheFaviconAsAPngWithoutPolicy) {
  const auto r = page_asset_server().serve("/favicon.png");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.content_type, "image/png");
  EXPECT_FALSE(r.content_security_policy);
  // An unknown path gets an HTML answer that carries the policy, not the PNG type.
  const auto missing = page_asset_server().serve("/assets/no-such-image.png");
  EXPECT_EQ(missing.content_type, "text/html");
  EXPECT_TRUE(missing.content_security_policy);
}

}  // namespace
