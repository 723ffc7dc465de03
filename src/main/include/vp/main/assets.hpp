// The built-in page: a static table of Brotli-compressed files compiled into the executable, how a
// request path finds its file, and what a page document gets when it is served.
//
// This header and assets.cpp use the standard library, libbrotlidec and libsodium only, so that the
// fuzzing build (clang) can compile them without the rest of the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vp/shell/asset_server.hpp"

namespace vp::main {

using Bytes = shell::Bytes;

struct AssetEntry {
  std::string_view key;      // "/" and the path inside the page build: "/index.html"
  const std::uint8_t* data;  // one complete Brotli stream
  std::size_t length;        // compressed bytes
};

// Extra script digests of one page document (its inline scripts).
struct DocumentDigests {
  std::string_view document;
  std::span<const std::string_view> digests;
};

class AssetTable {
 public:
  constexpr AssetTable() = default;
  // entries must be sorted by key (byte order) with unique keys; the generated table is.
  constexpr AssetTable(std::span<const AssetEntry> entries, std::span<const std::string_view> script_digests,
                       std::span<const DocumentDigests> document_digests = {})
      : entries_(entries), script_digests_(script_digests), document_digests_(document_digests) {}

  [[nodiscard]] std::span<const AssetEntry> entries() const { return entries_; }
  // The entry of exactly that key, or nullptr.
  [[nodiscard]] const AssetEntry* find(std::string_view key) const;
  // The decompressed bytes of that key; nothing when the key is missing or its stream is corrupt.
  [[nodiscard]] std::optional<Bytes> get(std::string_view key) const;
  // Every script's digest, then the document's own ("'sha256-<base64>'").
  [[nodiscard]] std::vector<std::string> script_digests(std::string_view document_key) const;

 private:
  std::span<const AssetEntry> entries_;
  std::span<const std::string_view> script_digests_;
  std::span<const DocumentDigests> document_digests_;
};

inline constexpr std::string_view kStyleNoncePlaceholder = "__VP_STYLE_NONCE__";
inline constexpr std::string_view kScriptNoncePlaceholder = "__VP_SCRIPT_NONCE__";
inline constexpr std::string_view kPageDocument = "/index.html";

// A whole Brotli stream, or nothing when it is corrupt, truncated or followed by other bytes.
[[nodiscard]] std::optional<Bytes> decompress(std::span<const std::uint8_t> stream);

// Percent-decodes (an escape that is not "%" and two hex digits stays as it is; bytes that are not
// UTF-8 become U+FFFD).
[[nodiscard]] std::string percent_decode_lossy(std::string_view text);

// The table key a request path names before any fallback: "/" → "/index.html", "/a//b/" → "/a/b".
[[nodiscard]] std::string request_key(std::string_view request_path);

struct FoundAsset {
  std::string key;  // the key that answered
  Bytes content;    // decompressed
};

// The key, then key + ".html", then key + "/index.html", then "/index.html"; the first that exists and
// decompresses. Nothing only when even the page document is missing or corrupt.
[[nodiscard]] std::optional<FoundAsset> find_asset(const AssetTable& table, std::string_view request_path);

// From the content's signature, else from the key's extension; ".svg" by its extension alone.
[[nodiscard]] std::string content_type(std::string_view key, std::span<const std::uint8_t> content);

// A random 64-bit number from the system's random source.
using NonceSource = std::function<std::uint64_t()>;
[[nodiscard]] std::uint64_t system_nonce();

struct ServedDocument {
  Bytes body;
  std::string content_security_policy;
};

// Fresh nonces in place of the placeholders, and the policy extended with them and the digests.
[[nodiscard]] ServedDocument serve_page_document(std::span<const std::uint8_t> document, std::string_view policy,
                                                 std::span<const std::string> script_digests,
                                                 const NonceSource& nonce = system_nonce);

// The built-in asset origin of the shell over a table.
class PageAssetServer final : public shell::AssetServer {
 public:
  PageAssetServer(AssetTable table, std::string content_security_policy, NonceSource nonce = system_nonce);
  [[nodiscard]] shell::AssetResponse serve(std::string_view request_path) const override;

 private:
  AssetTable table_;
  std::string policy_;
  NonceSource nonce_;
};

}  // namespace vp::main
