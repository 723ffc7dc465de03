// Any request path must be answered by the asset origin: the asset it names or the page document, never
// a crash. The table is a small one of the generated table's shape, with a corrupt stream in it.
#include <brotli/encode.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "vp/main/assets.hpp"

namespace {

using vp::main::AssetEntry;
using vp::main::Bytes;

// Compresses text for the table and aborts on failure, so the table is never built with a missing
// stream.
Bytes brotli(std::string_view text) {
  // The buffer holds the encoder's worst case plus 16 bytes; size goes in as that capacity and
  // comes back as the count written, which the resize below trims to.
  Bytes out(BrotliEncoderMaxCompressedSize(text.size()) + 16);
  std::size_t size = out.size();
  if (!BrotliEncoderCompress(5, 22, BROTLI_MODE_GENERIC, text.size(),
                             reinterpret_cast<const std::uint8_t*>(text.data()), &size, out.data())) {
    std::abort();
  }
  out.resize(size);
  return out;
}

constexpr std::string_view kDocument = "<html><style nonce=\"__VP_STYLE_NONCE__\"></style></html>";
constexpr std::string_view kDigests[] = {"'sha256-AAA='"};

struct Table {
  // A deque keeps every stored buffer in place as more are added, so the data pointers held by
  // entries stay valid.
  std::deque<Bytes> data;
  std::vector<AssetEntry> entries;

  Table() {
    add("/index.html", brotli(kDocument));
    add("/docs/index.html", brotli("<p>docs</p>"));
    add("/about.html", brotli("<p>about</p>"));
    add("/assets/app.js", brotli("export const a = 1;"));
    add("/assets/logo.png", brotli("\x89PNG\r\n\x1A\n...."));
    // Raw bytes rather than encoder output: this is the corrupt stream the table carries.
    add("/assets/broken.js", Bytes{0x1b, 0x7f, 0x00, 0xff, 0x13, 0x37});
    add("/caf\xC3\xA9.txt", brotli("menu"));
    // Entries are ordered by key like the generated table, whatever order add was called in.
    std::ranges::sort(entries, {}, &AssetEntry::key);
  }
  void add(std::string_view key, Bytes bytes) {
    const auto& stored = data.emplace_back(std::move(bytes));
    entries.push_back({key, stored.data(), stored.size()});
  }
};

// A coarse UTF-8 test: the lead byte fixes the length and each following byte must be of the form
// 10xxxxxx; C3 A9 passes, while a lone C3 at the end fails, as do leads 80 to C1.
bool valid_utf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    const std::size_t n = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (std::size_t k = 1; k < n; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    }
    i += n;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Built once and shared by every input; entries point into the static table's buffers, so the
  // table lives as long as the server.
  static const Table table;
  static const vp::main::PageAssetServer server(vp::main::AssetTable(table.entries, kDigests),
                                                "style-src 'self'; script-src 'self'", [] { return 42ull; });

  const std::string_view path(reinterpret_cast<const char*>(data), size);
  const auto key = vp::main::request_key(path);
  // Whatever the bytes, the lookup key must start with "/", be UTF-8 and hold no empty piece.
  if (!key.starts_with('/') || !valid_utf8(key) || key.find("//") != std::string::npos) std::abort();

  const auto response = server.serve(path);
  // Every path, the corrupt asset's included, must be answered with 200, a body and a content
  // type.
  if (response.status != 200 || response.body.empty() || response.content_type.empty()) std::abort();
  const bool document = response.content_type == "text/html";
  // A content security policy comes with HTML answers and with nothing else.
  if (document != response.content_security_policy.has_value()) std::abort();
  if (document) {
    const std::string body(response.body.begin(), response.body.end());
    // The nonce placeholder of the stored document must be replaced before it is served.
    if (body.find("__VP_STYLE_NONCE__") != std::string::npos) std::abort();
  }
  return 0;
}
