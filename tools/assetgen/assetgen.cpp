// Build tool: turns the page build into C++ source that the executable carries.
//
//   vp-assetgen table <page build folder> <output.cpp>
//       every file Brotli-compressed (quality 11), the table sorted by key, and the script digests
//   vp-assetgen blob <symbol> <file> <output.cpp>
//       one file's bytes as std::span<const std::uint8_t> vp::main::<symbol>()
//
// The bytes are written as string literals: compilers read those far faster than lists of numbers.
#include <brotli/encode.h>
#include <sodium.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Asset {
  std::string key;
  Bytes raw;
  Bytes compressed;
};

bool read_file(const fs::path& path, Bytes& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool compress(const Bytes& raw, Bytes& out) {
  out.resize(BrotliEncoderMaxCompressedSize(raw.size()) + 16);
  std::size_t size = out.size();
  const bool ok = BrotliEncoderCompress(11, 24, BROTLI_MODE_GENERIC, raw.size(), raw.data(), &size, out.data()) != 0;
  out.resize(ok ? size : 0);
  return ok;
}

std::string digest(std::string_view data) {
  unsigned char hash[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(hash, reinterpret_cast<const unsigned char*>(data.data()), data.size());
  char b64[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(b64, sizeof b64, hash, sizeof hash, sodium_base64_VARIANT_ORIGINAL);
  return "'sha256-" + std::string(b64) + "'";
}

bool ends_with_any(std::string_view s, std::initializer_list<std::string_view> suffixes) {
  return std::ranges::any_of(suffixes, [&](std::string_view x) { return s.ends_with(x); });
}

bool is_script(std::string_view key) { return ends_with_any(key, {".js", ".mjs"}); }

// Digests of a document's inline scripts (a <script> element without a src attribute).
std::vector<std::string> inline_script_digests(std::string_view html) {
  std::vector<std::string> out;
  std::string lower(html);
  std::ranges::transform(lower, lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  std::size_t at = 0;
  while ((at = lower.find("<script", at)) != std::string::npos) {
    const auto tag_end = lower.find('>', at);
    if (tag_end == std::string::npos) break;
    const auto close = lower.find("</script", tag_end);
    if (close == std::string::npos) break;
    const std::string_view tag(lower.data() + at, tag_end - at);
    const bool has_src = tag.find(" src=") != std::string_view::npos || tag.find("\tsrc=") != std::string_view::npos ||
                         tag.find("\nsrc=") != std::string_view::npos;
    if (!has_src && close > tag_end + 1) out.push_back(digest(html.substr(tag_end + 1, close - tag_end - 1)));
    at = close;
  }
  return out;
}

// A C++ string literal of the bytes, split into lines. Octal escapes always take three digits, so the
// character after one can never be read as part of it.
void write_literal(std::ostream& out, const Bytes& bytes) {
  std::string line = "\"";
  for (const auto b : bytes) {
    if (b >= 0x20 && b < 0x7F && b != '"' && b != '\\' && b != '?') {
      line += static_cast<char>(b);
    } else {
      char esc[5];
      std::snprintf(esc, sizeof esc, "\\%03o", b);
      line += esc;
    }
    if (line.size() >= 4000) {
      out << line << "\"\n";
      line = "\"";
    }
  }
  out << line << "\"";
}

std::string cpp_string(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

bool write_if_changed(const fs::path& path, const std::string& text) {
  Bytes old;
  if (read_file(path, old) && std::string(old.begin(), old.end()) == text) return true;
  const auto tmp = fs::path(path.string() + ".tmp");
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) return false;
  }
  std::error_code ec;
  fs::rename(tmp, path, ec);
  return !ec;
}

// Every file under dist, keyed by its path from dist and sorted by key.
std::optional<std::vector<Asset>> read_assets(const fs::path& dist) {
  std::vector<Asset> assets;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dist, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (!it->is_regular_file()) continue;
    Asset a;
    a.key = "/" + it->path().lexically_relative(dist).generic_string();
    if (!read_file(it->path(), a.raw)) {
      std::cerr << "vp-assetgen: cannot read " << it->path() << "\n";
      return std::nullopt;
    }
    assets.push_back(std::move(a));
  }
  if (ec) {
    std::cerr << "vp-assetgen: cannot list " << dist << ": " << ec.message() << "\n";
    return std::nullopt;
  }
  if (assets.empty()) {
    std::cerr << "vp-assetgen: " << dist << " holds no files\n";
    return std::nullopt;
  }
  std::ranges::sort(assets, {}, &Asset::key);
  return assets;
}

bool compress_all(std::vector<Asset>& assets) {
  // Quality 11 is slow; the files are independent, so compress them side by side.
  std::vector<char> ok(assets.size(), 0);
  {
    std::vector<std::jthread> workers;
    std::atomic<std::size_t> next{0};
    const unsigned n = std::max(1u, std::min<unsigned>(std::thread::hardware_concurrency(), 8));
    for (unsigned w = 0; w < n; ++w) {
      workers.emplace_back([&] {
        for (std::size_t i; (i = next++) < assets.size();)
          ok[i] = compress(assets[i].raw, assets[i].compressed) ? 1 : 0;
      });
    }
  }
  return std::ranges::find(ok, 0) == ok.end();
}

std::string_view text_of(const Bytes& bytes) { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }

// The C++ source of the asset table: the compressed files, the digests of the scripts, and the digests of
// each document's inline scripts.
std::string table_source(const std::vector<Asset>& assets) {
  std::ostringstream out;
  out << "// Generated by vp-assetgen from the page build. Do not edit.\n"
         "#include \"vp/main/page_assets.hpp\"\n\n"
         "namespace vp::main {\nnamespace {\n\n";
  for (std::size_t i = 0; i < assets.size(); ++i) {
    out << "// " << assets[i].key << ": " << assets[i].raw.size() << " bytes\n";
    out << "const std::uint8_t kData" << i << "[] =\n";
    write_literal(out, assets[i].compressed);
    out << ";\n\n";
  }
  out << "const AssetEntry kEntries[] = {\n";
  for (std::size_t i = 0; i < assets.size(); ++i) {
    out << "    {" << cpp_string(assets[i].key) << ", kData" << i << ", " << assets[i].compressed.size() << "},\n";
  }
  out << "};\n\nconst std::string_view kScriptDigests[] = {\n";
  std::size_t scripts = 0;
  for (const auto& a : assets) {
    if (!is_script(a.key)) continue;
    out << "    " << cpp_string(digest(text_of(a.raw))) << ",\n";
    ++scripts;
  }
  if (scripts == 0) out << "    \"\",  // no scripts: an array may not be empty\n";
  out << "};\n\n";
  std::ostringstream docs;
  for (const auto& a : assets) {
    if (!a.key.ends_with(".html")) continue;
    const auto digests = inline_script_digests(text_of(a.raw));
    const std::string name = "kInline" + std::to_string(&a - assets.data());
    if (!digests.empty()) {
      out << "const std::string_view " << name << "[] = {\n";
      for (const auto& d : digests) out << "    " << cpp_string(d) << ",\n";
      out << "};\n";
    }
    docs << "    {" << cpp_string(a.key) << ", " << (digests.empty() ? "{}" : name) << "},\n";
  }
  out << "const DocumentDigests kDocuments[] = {\n" << docs.str() << "    {\"\", {}},\n};\n\n";
  out << "}  // namespace\n\n"
         "AssetTable page_asset_table() {\n"
         "  return AssetTable(kEntries, std::span(kScriptDigests, "
      << scripts << "), std::span(kDocuments, std::size(kDocuments) - 1));\n"
      << "}\n\n}  // namespace vp::main\n";
  return out.str();
}

int make_table(const fs::path& dist, const fs::path& output) {
  auto assets = read_assets(dist);
  if (!assets) return 1;
  if (!compress_all(*assets)) {
    std::cerr << "vp-assetgen: compression failed\n";
    return 1;
  }
  if (!write_if_changed(output, table_source(*assets))) {
    std::cerr << "vp-assetgen: cannot write " << output << "\n";
    return 1;
  }
  return 0;
}

int make_blob(std::string_view symbol, const fs::path& input, const fs::path& output) {
  Bytes bytes;
  if (!read_file(input, bytes)) {
    std::cerr << "vp-assetgen: cannot read " << input << "\n";
    return 1;
  }
  std::ostringstream out;
  out << "// Generated by vp-assetgen from " << input.filename().string() << ". Do not edit.\n"
      << "#include <cstdint>\n#include <span>\n\nnamespace vp::main {\nnamespace {\n\nconst std::uint8_t kBytes[] =\n";
  write_literal(out, bytes);
  out << ";\n\n}  // namespace\n\nstd::span<const std::uint8_t> " << symbol << "() { return {kBytes, " << bytes.size()
      << "}; }\n\n}  // namespace vp::main\n";
  if (!write_if_changed(output, out.str())) {
    std::cerr << "vp-assetgen: cannot write " << output << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (sodium_init() < 0) {
    std::cerr << "vp-assetgen: libsodium failed to start\n";
    return 1;
  }
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  if (args.size() == 3 && args[0] == "table") return make_table(args[1], args[2]);
  if (args.size() == 4 && args[0] == "blob") return make_blob(args[1], args[2], args[3]);
  std::cerr << "usage: vp-assetgen table <page build folder> <output.cpp>\n"
               "       vp-assetgen blob <symbol> <file> <output.cpp>\n";
  return 2;
}
