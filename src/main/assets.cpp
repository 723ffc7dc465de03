/*
 * Serves the page's built-in assets from a compressed, key-sorted table. A request path becomes a
 * key, and find_asset tries that key and two html variants before falling back to the page
 * document; the brotli stream is decompressed on each lookup. The content type comes from the
 * file's signature or its extension. HTML documents pass through serve_page_document, which puts
 * fresh random nonces in place of placeholders and adds them, with the script digests, to the
 * policy answered alongside.
 */
#include "vp/main/assets.hpp"

#include <brotli/decode.h>
#include <sodium.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <utility>

#include "vp/encoding/encoding.hpp"

namespace vp::main {
namespace {

// Only the last path piece is searched for a dot, so "a.b/c" has no extension and "x.tar.gz" gives
// "gz".
std::string_view extension(std::string_view key) {
  const auto slash = key.rfind('/');
  const auto name = slash == std::string_view::npos ? key : key.substr(slash + 1);
  const auto dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
}

// Compares the leading bytes with known file signatures; WebP needs "RIFF" at offset 0 and "WEBP"
// at offset 8. Content that matches none gives an empty view.
std::string_view type_from_signature(std::span<const std::uint8_t> c) {
  const auto starts = [&](std::string_view sig, std::size_t at = 0) {
    return c.size() >= at + sig.size() && std::memcmp(c.data() + at, sig.data(), sig.size()) == 0;
  };
  using namespace std::string_view_literals;
  if (starts("\x89PNG\r\n\x1A\n"sv)) return "image/png";
  if (starts("\xFF\xD8\xFF"sv)) return "image/jpeg";
  if (starts("GIF87a"sv) || starts("GIF89a"sv)) return "image/gif";
  if (starts("RIFF"sv) && starts("WEBP"sv, 8)) return "image/webp";
  if (starts("wOFF"sv)) return "font/woff";
  if (starts("wOF2"sv)) return "font/woff2";
  if (starts("\0asm"sv)) return "application/wasm";
  return {};
}

std::string_view type_from_extension(std::string_view ext) {
  struct Kind {
    std::string_view ext, type;
  };
  // The comparison is exact, so an upper-case "PNG" falls through to application/octet-stream.
  static constexpr std::array kKinds{
      Kind{"html", "text/html"},        Kind{"htm", "text/html"},  Kind{"js", "text/javascript"},
      Kind{"mjs", "text/javascript"},   Kind{"css", "text/css"},   Kind{"svg", "image/svg+xml"},
      Kind{"json", "application/json"}, Kind{"png", "image/png"},  Kind{"jpg", "image/jpeg"},
      Kind{"jpeg", "image/jpeg"},       Kind{"gif", "image/gif"},  Kind{"webp", "image/webp"},
      Kind{"ico", "image/x-icon"},      Kind{"woff", "font/woff"}, Kind{"woff2", "font/woff2"},
      Kind{"wasm", "application/wasm"}, Kind{"txt", "text/plain"},
  };
  for (const auto& k : kKinds) {
    if (k.ext == ext) return k.type;
  }
  return "application/octet-stream";
}

// A content security policy as directives, each a name and its sources, in their order.
struct Directive {
  std::string name;
  std::vector<std::string> sources;
};

std::vector<Directive> parse_policy(std::string_view policy) {
  std::vector<Directive> out;
  const auto is_blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; };
  std::size_t start = 0;
  // Splits on ";" and then on ASCII white space; the first token names the directive and the rest
  // are its sources. Empty parts, such as the one after a trailing ";", yield no directive. The
  // loop runs while start <= size so that the last part, after the final ";", is read too.
  while (start <= policy.size()) {
    auto end = policy.find(';', start);
    if (end == std::string_view::npos) end = policy.size();
    const auto part = policy.substr(start, end - start);
    Directive d;
    std::size_t i = 0;
    while (i < part.size()) {
      while (i < part.size() && is_blank(part[i])) ++i;
      std::size_t j = i;
      while (j < part.size() && !is_blank(part[j])) ++j;
      if (j > i) {
        std::string token(part.substr(i, j - i));
        if (d.name.empty()) {
          d.name = std::move(token);
        } else {
          d.sources.push_back(std::move(token));
        }
      }
      i = j;
    }
    if (!d.name.empty()) out.push_back(std::move(d));
    start = end + 1;
  }
  return out;
}

std::string format_policy(const std::vector<Directive>& directives) {
  std::string out;
  for (const auto& d : directives) {
    // Rejoined with "; " and single spaces, so the original spacing is not kept.
    if (!out.empty()) out += "; ";
    out += d.name;
    for (const auto& s : d.sources) out += " " + s;
  }
  return out;
}

Directive* find_directive(std::vector<Directive>& directives, std::string_view name) {
  for (auto& d : directives) {
    if (d.name == name) return &d;
  }
  return nullptr;
}

// Replaces each placeholder with its own fresh nonce; answers the nonces as sources.
std::vector<std::string> replace_with_nonces(std::string& text, std::string_view placeholder,
                                             const NonceSource& nonce) {
  std::vector<std::string> sources;
  std::size_t at = 0;
  // The search resumes after the inserted decimal value, so the nonce text is never scanned for
  // the placeholder. Each occurrence gets its own nonce and its own 'nonce-…' source.
  while ((at = text.find(placeholder, at)) != std::string::npos) {
    const auto value = std::to_string(nonce());
    text.replace(at, placeholder.size(), value);
    at += value.size();
    sources.push_back("'nonce-" + value + "'");
  }
  return sources;
}

void add_sources(Directive& directive, const std::vector<std::string>& sources) {
  // Nothing is added when there are no sources. Otherwise 'self' goes to the front if it is
  // missing, and the new sources follow the existing ones.
  if (sources.empty()) return;
  if (std::find(directive.sources.begin(), directive.sources.end(), "'self'") == directive.sources.end()) {
    directive.sources.insert(directive.sources.begin(), "'self'");
  }
  directive.sources.insert(directive.sources.end(), sources.begin(), sources.end());
}

}  // namespace

const AssetEntry* AssetTable::find(std::string_view key) const {
  // lower_bound needs entries_ sorted ascending by key; a key that is not present gives null.
  const auto it = std::lower_bound(entries_.begin(), entries_.end(), key,
                                   [](const AssetEntry& e, std::string_view k) { return e.key < k; });
  return it != entries_.end() && it->key == key ? &*it : nullptr;
}

std::optional<Bytes> AssetTable::get(std::string_view key) const {
  const auto* entry = find(key);
  if (entry == nullptr) return std::nullopt;
  // Decompressed on every call; a corrupt stream gives nothing, just as a missing key does.
  return decompress({entry->data, entry->length});
}

std::vector<std::string> AssetTable::script_digests(std::string_view document_key) const {
  // Digests held for all documents come first, then those listed for this document key; several
  // matching entries all contribute.
  std::vector<std::string> out(script_digests_.begin(), script_digests_.end());
  for (const auto& doc : document_digests_) {
    if (doc.document == document_key) out.insert(out.end(), doc.digests.begin(), doc.digests.end());
  }
  return out;
}

std::optional<Bytes> decompress(std::span<const std::uint8_t> stream) {
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> state(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!state) return std::nullopt;
  // Output starts at twice the input or 4096 bytes, whichever is larger, and doubles whenever the
  // decoder asks for more room: a 3000-byte stream starts with 6000 bytes of output.
  Bytes out(std::max<std::size_t>(stream.size() * 2, 4096));
  std::size_t avail_in = stream.size();
  const std::uint8_t* next_in = stream.data();
  std::size_t produced = 0;
  for (;;) {
    std::size_t avail_out = out.size() - produced;
    std::uint8_t* next_out = out.data() + produced;
    const auto result = BrotliDecoderDecompressStream(state.get(), &avail_in, &next_in, &avail_out, &next_out, nullptr);
    // The decoder advances next_out and shrinks avail_out, so the total produced is worked out
    // from the buffer's size.
    produced = out.size() - avail_out;
    if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
      out.resize(out.size() * 2);
      continue;
    }
    if (result == BROTLI_DECODER_RESULT_SUCCESS && avail_in == 0) {
      out.resize(produced);
      return out;
    }
    return std::nullopt;  // corrupt, truncated, or followed by other bytes
  }
}

std::string percent_decode_lossy(std::string_view text) { return encoding::utf8_lossy(encoding::percent_decode(text)); }

std::string request_key(std::string_view request_path) {
  // One trailing slash is dropped before decoding. Empty pieces between slashes are then skipped
  // and each kept piece is prefixed with "/": "/a//b/" becomes "/a/b" and "/" becomes
  // "/index.html". A path of slashes only, like "///", leaves no piece and gives kPageDocument.
  if (request_path.ends_with('/')) request_path.remove_suffix(1);
  std::string path = percent_decode_lossy(request_path);
  std::string_view rest = path;
  if (rest.starts_with('/')) rest.remove_prefix(1);
  if (rest.empty()) rest = "index.html";
  std::string key;
  std::size_t start = 0;
  while (start <= rest.size()) {
    auto end = rest.find('/', start);
    if (end == std::string_view::npos) end = rest.size();
    if (end > start) key += "/" + std::string(rest.substr(start, end - start));
    start = end + 1;
  }
  return key.empty() ? std::string(kPageDocument) : key;
}

std::optional<FoundAsset> find_asset(const AssetTable& table, std::string_view request_path) {
  const auto key = request_key(request_path);
  // For the key "/about" the order is "/about", "/about.html", "/about/index.html", then the page
  // document, so an unknown path still serves that document when it is present.
  for (auto candidate : {key, key + ".html", key + "/index.html", std::string(kPageDocument)}) {
    if (auto content = table.get(candidate)) return FoundAsset{std::move(candidate), std::move(*content)};
  }
  return std::nullopt;
}

std::string content_type(std::string_view key, std::span<const std::uint8_t> content) {
  const auto ext = extension(key);
  // An ".svg" key is typed by its extension alone. Other keys trust a recognized signature over
  // the extension, and an unknown extension gives application/octet-stream.
  if (ext == "svg") return std::string(type_from_extension(ext));
  if (const auto sniffed = type_from_signature(content); !sniffed.empty()) return std::string(sniffed);
  return std::string(type_from_extension(ext));
}

std::uint64_t system_nonce() {
  // sodium_init is idempotent and thread-safe; randombytes_buf reads the kernel's random source
  static const int ready = sodium_init();
  (void)ready;
  std::uint64_t value = 0;
  // The nonce is 64 random bits, later written in decimal.
  randombytes_buf(&value, sizeof value);
  return value;
}

ServedDocument serve_page_document(std::span<const std::uint8_t> document, std::string_view policy,
                                   std::span<const std::string> script_digests, const NonceSource& nonce) {
  std::string text(document.begin(), document.end());
  auto directives = parse_policy(policy);
  if (auto* script = find_directive(directives, "script-src")) {
    // Placeholders are replaced only for a directive the policy has. script-src receives the
    // script nonces followed by the given digests, and style-src receives only its nonces.
    auto sources = replace_with_nonces(text, kScriptNoncePlaceholder, nonce);
    sources.insert(sources.end(), script_digests.begin(), script_digests.end());
    add_sources(*script, sources);
  }
  if (auto* style = find_directive(directives, "style-src")) {
    add_sources(*style, replace_with_nonces(text, kStyleNoncePlaceholder, nonce));
  }
  return {Bytes(text.begin(), text.end()), format_policy(directives)};
}

PageAssetServer::PageAssetServer(AssetTable table, std::string content_security_policy, NonceSource nonce)
    : table_(table), policy_(std::move(content_security_policy)), nonce_(std::move(nonce)) {}

shell::AssetResponse PageAssetServer::serve(std::string_view request_path) const {
  auto found = find_asset(table_, request_path);
  // An asset that is not found gives a 404 with an empty body and no policy.
  if (!found) return {.status = 404, .content_type = "text/plain", .body = {}, .content_security_policy = {}};
  shell::AssetResponse response;
  response.content_type = content_type(found->key, found->content);
  // Only keys ending in ".html" get nonces and a policy; other assets go out with their bytes
  // unchanged and no policy set.
  if (found->key.ends_with(".html")) {
    auto served = serve_page_document(found->content, policy_, table_.script_digests(found->key), nonce_);
    response.body = std::move(served.body);
    response.content_security_policy = std::move(served.content_security_policy);
  } else {
    response.body = std::move(found->content);
  }
  return response;
}

}  // namespace vp::main
