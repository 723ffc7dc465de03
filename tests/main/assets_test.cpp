/*
 * Tests the embedded page assets. request_key turns a request path into a table key, AssetTable
 * finds brotli-compressed entries and per-document script digests, decompress inflates one stream,
 * and content_type picks a MIME type. PageAssetServer ties these together: it serves an asset when
 * its stream inflates, and otherwise falls back to the index document. That document gets a nonce
 * in place of each placeholder and a content security policy extended with nonces and digests.
 * TestTable builds a small table from real brotli output, with deliberately broken streams so the
 * fallback paths can be reached. Nonces come from a supplied counter where exact text is checked,
 * and from the server's default source where only freshness matters.
 */
#include "vp/main/assets.hpp"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <regex>
#include <string>
#include <vector>

namespace {

using namespace vp::main;
using namespace std::string_view_literals;
using namespace std::string_literals;

Bytes brotli(std::string_view text) {
  // The encoder's worst-case bound plus slack guarantees room. After the call, size holds the
  // bytes actually written, and the buffer is shrunk to that size below.
  Bytes out(BrotliEncoderMaxCompressedSize(text.size()) + 16);
  std::size_t size = out.size();
  // Quality 11 with window 22. EXPECT_TRUE records a failure without leaving the helper, so a bad
  // encode still returns a buffer.
  EXPECT_TRUE(BrotliEncoderCompress(11, 22, BROTLI_MODE_GENERIC, text.size(),
                                    reinterpret_cast<const std::uint8_t*>(text.data()), &size, out.data()));
  out.resize(size);
  return out;
}

std::string text(const Bytes& bytes) { return {bytes.begin(), bytes.end()}; }

// Starts with the PNG signature so content_type can recognise it whatever the key's extension.
const std::string kPng = "\x89PNG\r\n\x1A\n-pixels-"s;
// Carries the style-nonce placeholder that the server replaces on every load.
const std::string kIndex = "<html><style nonce=\"__VP_STYLE_NONCE__\">b{}</style><p>home</p></html>";
// The base policy that serving extends. style-src gets the style nonces and script-src gets the
// digests.
constexpr std::string_view kPolicy = "default-src 'self'; style-src 'self' 'unsafe-inline'; script-src 'self'";
// kScriptDigests is added to script-src for every document. kDocuments adds kAboutDigests for
// /about.html only.
constexpr std::string_view kScriptDigests[] = {"'sha256-AAA='", "'sha256-BBB='"};
constexpr std::string_view kAboutDigests[] = {"'sha256-CCC='"};
constexpr DocumentDigests kDocuments[] = {{"/about.html", kAboutDigests}};

// A small table of the same shape as the generated one, with one corrupt stream.
class TestTable {
 public:
  // Passing false leaves out /index.html, so there is no document to fall back to and a 404
  // becomes reachable.
  explicit TestTable(bool with_index = true) {
    if (with_index) add("/index.html", brotli(kIndex));
    add("/about.html", brotli("<p>about</p>"));
    add("/docs/index.html", brotli("<p>docs</p>"));
    add("/assets/app.js", brotli("console.log(1)"));
    add("/assets/style.css", brotli("p{}"));
    add("/assets/logo.png", brotli(kPng));
    // These bytes are not a valid brotli stream, so get() must fail for this key.
    add("/assets/broken.js", Bytes{0x1b, 0x7f, 0x00, 0xff, 0x13, 0x37});
    // Half of a real stream: it starts correctly but ends early, which checks that a truncated
    // asset is refused.
    add("/assets/cut.js", [] {
      auto b = brotli("console.log('a longer script that compresses into several bytes')");
      b.resize(b.size() / 2);
      return b;
    }());
    add("/icon.svg", brotli(kPng));  // an svg is typed by its name alone
    add("/caf\xC3\xA9.txt", brotli("menu"));
    // Sorted by key, as the generated table is.
    std::ranges::sort(entries_, {}, &AssetEntry::key);
  }
  [[nodiscard]] AssetTable table() const { return AssetTable(entries_, kScriptDigests, kDocuments); }

 private:
  void add(std::string_view key, Bytes data) {
    // A deque keeps existing elements at fixed addresses as it grows, so the pointer kept in each
    // entry stays valid. Growing a vector could reallocate and leave those pointers dangling.
    const auto& stored = data_.emplace_back(std::move(data));
    entries_.push_back({key, stored.data(), stored.size()});
  }
  std::deque<Bytes> data_;
  std::vector<AssetEntry> entries_;
};

// The counter is shared by every caller in the process, starting at 1000. Values are never
// repeated, but tests may not assume a particular one.
std::uint64_t counting_nonce() {
  static std::uint64_t next = 1000;
  return next++;
}

TEST(RequestKey, DecodesAndNormalisesThePath) {
  struct Case {
    std::string_view path, key;
  };
  // The empty path and runs of slashes map to the index key. Trailing slashes are dropped, a
  // leading slash is added, and repeated slashes collapse. Escapes, including %2F, are decoded.
  // Malformed escapes stay literal, and any byte sequence that is not valid UTF-8 is replaced.
  // "/index" gets no extension here.
  const Case cases[] = {
      {"/", "/index.html"},
      {"", "/index.html"},
      {"//", "/index.html"},
      {"/index", "/index"},
      {"/assets/app.js", "/assets/app.js"},
      {"/assets/app.js/", "/assets/app.js"},
      {"assets/app.js", "/assets/app.js"},
      {"/a//b", "/a/b"},
      {"/%61pp", "/app"},
      {"%2Fassets%2Fapp.js", "/assets/app.js"},
      {"/%zz", "/%zz"},
      {"/%4", "/%4"},
      {"/%", "/%"},
      {"/50%", "/50%"},
      {"/caf%C3%A9.txt", "/caf\xC3\xA9.txt"},
      {"/%F0%9F%98%80", "/\xF0\x9F\x98\x80"},
      {"/%FF", "/\xEF\xBF\xBD"},
      {"/%C3", "/\xEF\xBF\xBD"},
      {"/%E2%82x", "/\xEF\xBF\xBDx"},                                          // one replacement for a cut-off sequence
      {"/%ED%A0%80", "/\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},                 // no surrogates
      {"/x%C0%AFy", "/x\xEF\xBF\xBD\xEF\xBF\xBDy"},                            // no overlong forms
      {"/%F4%90%80%80", "/\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // beyond U+10FFFF
      {"/\xFF", "/\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) EXPECT_EQ(request_key(c.path), c.key) << c.path;
}

TEST(PageAssetServer, FindsTheAssetOrFallsBackToTheDocument) {
  const TestTable t;
  const PageAssetServer server(t.table(), std::string(kPolicy), counting_nonce);
  struct Case {
    std::string_view path;
    std::string_view body_contains;
    std::string_view content_type;
    bool policy;
  };
  // Documents carry the policy header and assets never do. Extensionless paths reach about.html
  // and docs/index.html. Missing, corrupt and truncated assets, bad escapes and dot segments all
  // quietly get the index document with status 200.
  const Case cases[] = {
      {"/", "home", "text/html", true},
      {"", "home", "text/html", true},
      {"/index", "home", "text/html", true},
      {"/index.html", "home", "text/html", true},
      {"/about", "about", "text/html", true},
      {"/docs", "docs", "text/html", true},
      {"/docs/", "docs", "text/html", true},
      {"/assets/app.js", "console.log(1)", "text/javascript", false},
      {"/assets/style.css", "p{}", "text/css", false},
      {"/assets/logo.png", "-pixels-", "image/png", false},
      {"/icon.svg", "-pixels-", "image/svg+xml", false},
      {"/caf%C3%A9.txt", "menu", "text/plain", false},
      // everything below names no usable asset and gets the document
      {"/assets/missing.png", "home", "text/html", true},
      {"/assets/broken.js", "home", "text/html", true},
      {"/assets/cut.js", "home", "text/html", true},
      {"/%zz", "home", "text/html", true},
      {"/%FF%FE", "home", "text/html", true},
      {"/../index.html/..", "home", "text/html", true},
  };
  for (const auto& c : cases) {
    const auto r = server.serve(c.path);
    EXPECT_EQ(r.status, 200) << c.path;
    EXPECT_NE(text(r.body).find(c.body_contains), std::string::npos) << c.path << ": " << text(r.body);
    EXPECT_EQ(r.content_type, c.content_type) << c.path;
    EXPECT_EQ(r.content_security_policy.has_value(), c.policy) << c.path;
  }
}

// A hit is still served, but a miss with no index document answers 404 with an empty body.
TEST(PageAssetServer, AnswersNotFoundOnlyWithoutADocument) {
  const TestTable t(false);
  const PageAssetServer server(t.table(), std::string(kPolicy));
  EXPECT_EQ(server.serve("/assets/app.js").status, 200);
  const auto r = server.serve("/nothing");
  EXPECT_EQ(r.status, 404);
  EXPECT_TRUE(r.body.empty());
}

TEST(PageAssetServer, TheDocumentCarriesItsNonceAndThePolicyHeader) {
  const TestTable t;
  // The largest 64-bit value checks that the nonce is written out in full decimal.
  const PageAssetServer server(t.table(), std::string(kPolicy), [] { return std::uint64_t{18446744073709551615u}; });
  const auto r = server.serve("/");
  EXPECT_EQ(text(r.body), "<html><style nonce=\"18446744073709551615\">b{}</style><p>home</p></html>");
  // The nonce is appended after style-src's existing sources, and the shared digests after
  // script-src's.
  EXPECT_EQ(r.content_security_policy,
            "default-src 'self'; style-src 'self' 'unsafe-inline' 'nonce-18446744073709551615'; "
            "script-src 'self' 'sha256-AAA=' 'sha256-BBB='");
  // a document with digests of its own gets them after the scripts'
  EXPECT_EQ(server.serve("/about").content_security_policy,
            "default-src 'self'; style-src 'self' 'unsafe-inline'; script-src 'self' 'sha256-AAA=' 'sha256-BBB=' "
            "'sha256-CCC='");
}

TEST(PageAssetServer, EveryLoadGetsAFreshNonceFromTheSystem) {
  const TestTable t;
  const PageAssetServer server(t.table(), std::string(kPolicy));
  const std::regex nonce_attr("nonce=\"([0-9]+)\"");
  std::vector<std::string> seen;
  for (int i = 0; i < 2; ++i) {
    const auto r = server.serve("/");
    const auto body = text(r.body);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(body, m, nonce_attr)) << body;
    ASSERT_TRUE(r.content_security_policy);
    // The trailing ';' proves the nonce is the last source in style-src. Matching it against the
    // body ties the header to this very load.
    EXPECT_NE(r.content_security_policy->find("style-src 'self' 'unsafe-inline' 'nonce-" + m[1].str() + "';"),
              std::string::npos)
        << *r.content_security_policy;
    seen.push_back(m[1].str());
  }
  EXPECT_NE(seen[0], seen[1]);
}

TEST(ServePageDocument, AddsSourcesAndSelfOnlyWhereNeeded) {
  struct Case {
    std::string_view document, policy, want_document, want_policy;
  };
  const std::string digests[] = {"'sha256-D='"};
  const Case cases[] = {
      // 'self' goes first into a directive that gets sources and lacks it
      {"<style nonce=\"__VP_STYLE_NONCE__\">", "style-src 'unsafe-inline'; script-src https:", "<style nonce=\"1\">",
       "style-src 'self' 'unsafe-inline' 'nonce-1'; script-src 'self' https: 'sha256-D='"},
      // each placeholder gets its own nonce; script nonces come before the digests
      {"<script nonce=\"__VP_SCRIPT_NONCE__\"></script><script nonce=\"__VP_SCRIPT_NONCE__\"></script>",
       "script-src 'self'", "<script nonce=\"1\"></script><script nonce=\"2\"></script>",
       "script-src 'self' 'nonce-1' 'nonce-2' 'sha256-D='"},
      // without the directive the placeholder stays and the policy is rewritten only in form
      {"<style nonce=\"__VP_STYLE_NONCE__\">", "  default-src  'self' ;; img-src data: ",
       "<style nonce=\"__VP_STYLE_NONCE__\">", "default-src 'self'; img-src data:"},
      // a directive that gets nothing keeps its sources as they are
      {"<p>", "style-src 'unsafe-inline'; script-src 'none'", "<p>",
       "style-src 'unsafe-inline'; script-src 'self' 'none' 'sha256-D='"},
  };
  for (const auto& c : cases) {
    // Each case restarts the counter, so its first nonce is 1 and its second is 2.
    std::uint64_t next = 1;
    const Bytes doc(c.document.begin(), c.document.end());
    const auto served = serve_page_document(doc, c.policy, digests, [&] { return next++; });
    EXPECT_EQ(text(served.body), c.want_document) << c.document;
    EXPECT_EQ(served.content_security_policy, c.want_policy) << c.policy;
  }
}

// A recognised signature in the content wins over the extension, except for .svg. Without either,
// the type is application/octet-stream. A dot in a folder name, as in "/dir.d/a", is not taken for
// an extension.
TEST(ContentType, SignatureFirstThenExtension) {
  struct Case {
    std::string_view key;
    std::string content;
    std::string_view type;
  };
  const Case cases[] = {
      {"/a.js", "let a", "text/javascript"},
      {"/a.mjs", "let a", "text/javascript"},
      {"/a.css", "p{}", "text/css"},
      {"/a.html", "<p>", "text/html"},
      {"/a.png", kPng, "image/png"},
      {"/a.js", kPng, "image/png"},       // the content's signature wins
      {"/a.svg", kPng, "image/svg+xml"},  // except for svg
      {"/a", "\xFF\xD8\xFF\xE0", "image/jpeg"},
      {"/a.bin", "GIF89a..", "image/gif"},
      {"/a.x", "RIFF\x10\0\0\0WEBPVP8 "s, "image/webp"},
      {"/dir.d/a", "plain", "application/octet-stream"},
      {"/a.json", "{}", "application/json"},
  };
  for (const auto& c : cases) {
    const Bytes content(c.content.begin(), c.content.end());
    EXPECT_EQ(content_type(c.key, content), c.type) << c.key;
  }
}

TEST(Decompress, AcceptsOnlyOneWholeStream) {
  const std::string big(300000, 'x');  // grows the output buffer several times
  const auto whole = brotli(big);
  ASSERT_TRUE(decompress(whole));
  EXPECT_EQ(text(*decompress(whole)), big);
  // An empty stream inflates to empty bytes rather than failing.
  EXPECT_EQ(decompress(brotli("")), Bytes{});

  ASSERT_GT(whole.size(), 2u);
  const Bytes cut(whole.begin(), whole.end() - 1);
  auto trailing = whole;
  trailing.push_back(0);
  // An empty input, a stream one byte short, a whole stream with one extra byte after it, and
  // plain garbage are all refused.
  for (const auto& bad : {Bytes{}, cut, trailing, Bytes{0xff, 0xff, 0xff}}) EXPECT_FALSE(decompress(bad));
}

TEST(AssetTable, LooksUpExactKeysAndDigests) {
  const TestTable t;
  const auto table = t.table();
  // find matches keys exactly: case, extension and the leading slash must already be right, since
  // request_key does that work.
  EXPECT_NE(table.find("/assets/app.js"), nullptr);
  EXPECT_EQ(table.find("/assets/app"), nullptr);
  EXPECT_EQ(table.find("/ASSETS/app.js"), nullptr);
  EXPECT_EQ(table.find("assets/app.js"), nullptr);
  EXPECT_FALSE(table.get("/assets/broken.js"));
  EXPECT_EQ(text(*table.get("/assets/app.js")), "console.log(1)");
  EXPECT_EQ(table.script_digests("/index.html"), (std::vector<std::string>{"'sha256-AAA='", "'sha256-BBB='"}));
  // Two shared digests plus about's own one give 3.
  EXPECT_EQ(table.script_digests("/about.html").size(), 3u);
  // Ten keys were added, because the default TestTable includes the index.
  EXPECT_EQ(table.entries().size(), 10u);
}

}  // namespace
