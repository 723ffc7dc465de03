// The readers of the file commands' raw bodies, percent-encoded headers and write modes, alone and through
// the handlers of write_bytes and write_external; and the text of a coded error.
#include "vp/main/command_args.hpp"

#include <gtest/gtest.h>

#include <optional>

#include "support/calls.hpp"
#include "support/command_body.hpp"
#include "support/temp_dir.hpp"
#include "vp/main/coded_text.hpp"

namespace vp::main {
namespace {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// Builds headers in the given order, keeping the names' case, so the tests below also check
// case-blind name lookup.
shell::Headers headers_of(const HeaderList& list) {
  shell::Headers headers;
  for (const auto& [name, value] : list) headers.add(name, value);
  return headers;
}

std::string text_of(const fsops::CodedError& error) { return coded_text(error); }

TEST(CodedText, TheCodesNameColonAndTheMessage) {
  using enum fsops::Code;
  const std::pair<fsops::Code, const char*> cases[] = {
      {NOT_FOUND, "NOT_FOUND: m"},
      {EXISTS, "EXISTS: m"},
      {CONFLICT, "CONFLICT: m"},
      {UNAVAILABLE, "UNAVAILABLE: m"},
      {LOCKED, "LOCKED: m"},
      {PERMISSION, "PERMISSION: m"},
      {VERIFY, "VERIFY: m"},
      {DEST_NOT_EMPTY, "DEST_NOT_EMPTY: m"},
      {INVALID_PATH, "INVALID_PATH: m"},
      {IO, "IO: m"},
  };
  // Every code renders as its name, a colon, a space, then the message.
  for (const auto& [code, text] : cases) EXPECT_EQ(coded_text(fsops::coded_error(code, "m")), text);
  EXPECT_EQ(with_coded_text(fsops::CodedResult<int>(std::unexpected(fsops::coded_error(IO, "x")))).error(), "IO: x");
  // with_coded_text turns an error into its text and passes a value through unchanged.
  EXPECT_EQ(with_coded_text(fsops::CodedResult<int>(7)), 7);
}

TEST(EncodedHeader, DecodesPercentAndReplacesInvalidUtf8) {
  struct Case {
    std::string value, decoded;
  };
  // '+' stays a plus and hex digits match in either case. In "%%41", the first '%' is not followed
  // by two hex digits and stays literal, while "%41" becomes "A", giving "%A". Decoded bytes that
  // are not valid UTF-8 are replaced.
  const Case cases[] = {
      {"C%3A%5CPlans%20A", "C:\\Plans A"},
      {"100%", "100%"},
      {"%zz", "%zz"},
      {"%4", "%4"},
      {"%%41", "%A"},
      {"a+b", "a+b"},
      {"%C3%A9", "\u00e9"},
      {"%c3%a9", "\u00e9"},
      {"%FF", "\uFFFD"},
      {"%F0%9F%98x", "\uFFFDx"},            // a cut-off sequence is one replacement
      {"%ED%A0%80", "\uFFFD\uFFFD\uFFFD"},  // a surrogate is not UTF-8
      {"a\tb", "a\tb"},
      {"%2E%2E%2Fetc", "../etc"},  // decoding only: the path rules refuse it later
  };
  for (const auto& c : cases) {
    // Added as "X-Root" but looked up as "x-root".
    auto got = encoded_header(headers_of({{"X-Root", c.value}}), "x-root");
    ASSERT_TRUE(got) << c.value;
    EXPECT_EQ(*got, c.decoded) << c.value;
  }
}

TEST(EncodedHeader, MissingOrNonTextValue) {
  const auto headers = headers_of({{"x-rel", "a\x01"}, {"x-mode", "caf\xc3\xa9"}});
  EXPECT_EQ(text_of(encoded_header(headers, "x-root").error()), "IO: missing header x-root");
  // A raw control byte or a raw non-ASCII byte in the value is refused before decoding, so such
  // bytes must arrive percent-encoded.
  EXPECT_EQ(text_of(encoded_header(headers, "x-rel").error()), "IO: failed to convert header to a str");
  EXPECT_EQ(text_of(encoded_header(headers, "x-mode").error()), "IO: failed to convert header to a str");
  EXPECT_EQ(text_of(encoded_header(shell::Headers{}, "x-path").error()), "IO: missing header x-path");
}

TEST(WriteModes, OnlyReplaceOverwritesInTheHeaderAndOnlyCreateRefusesInTheArgument) {
  // In the header, only an exact "replace" after decoding allows overwriting. A missing header,
  // "create", another case, or an unreadable value all forbid it.
  const std::pair<HeaderList, os::Overwrite> headers[] = {
      {{}, os::Overwrite::forbidden},
      {{{"x-mode", "create"}}, os::Overwrite::forbidden},
      {{{"X-Mode", "replace"}}, os::Overwrite::allowed},
      {{{"x-mode", "%72eplace"}}, os::Overwrite::allowed},  // read as the other headers are
      {{{"x-mode", "Replace"}}, os::Overwrite::forbidden},
      {{{"x-mode", "replace\x01"}}, os::Overwrite::forbidden},
  };
  for (const auto& [list, mode] : headers) {
    EXPECT_EQ(header_write_mode(headers_of(list)), mode) << (list.empty() ? "none" : list[0].second);
  }
  EXPECT_EQ(text_write_mode("create"), os::Overwrite::forbidden);
  // The argument works the other way round: only "create" forbids overwriting.
  for (const char* mode : {"replace", "Create", "", "overwrite"}) {
    EXPECT_EQ(text_write_mode(mode), os::Overwrite::allowed) << mode;  // any mode but "create" replaces
  }
}

// It never yields data. Only its type matters, since binary_body must hand it on as a source.
class StubReader final : public shell::BodyReader {
 public:
  std::expected<std::size_t, std::string> read(std::span<std::uint8_t>) override { return 0; }
};

TEST(BinaryBody, RefusesJsonAndAcceptsEmptyBytes) {
  shell::InvokeRequest json;
  json.payload = shell::Json::object();
  EXPECT_EQ(text_of(binary_body(json).error()), "IO: expected a binary request body");
  shell::InvokeRequest empty;
  empty.payload = shell::Bytes{};
  auto got = binary_body(empty);
  ASSERT_TRUE(got);
  // An empty byte payload is a valid body, not a missing one.
  EXPECT_TRUE(std::get<std::span<const std::uint8_t>>(*got).empty());
  // A body still to be read comes as its source.
  shell::InvokeRequest unread;
  unread.payload = std::make_unique<StubReader>();
  auto streamed = binary_body(unread);
  ASSERT_TRUE(streamed);
  EXPECT_TRUE(std::holds_alternative<os::ByteSource>(*streamed));
}

// Runs a command's handler on a raw request and answers "ok" or the error text.
std::string call(const std::string& name, shell::Payload payload, const HeaderList& headers) {
  const auto reply = test::call_body(test::command_body(name), nullptr, name, std::move(payload), headers_of(headers));
  // Any error reply becomes its text, and every other reply reduces to "ok".
  return std::holds_alternative<shell::ErrorText>(reply) ? test::error_of(reply) : "ok";
}

TEST(WriteBytes, HeadersModesAndRefusals) {
  test::TempDir ws;
  const std::string root = ws.str();
  const shell::Bytes png{0x89, 'P', 'N', 'G'};
  const std::string image = (ws / "img.png").string();
  test::write_file(image, "old");
  const std::string& enc_root = root;  // temporary folders need no encoding; decoding is tested above
  struct Case {
    std::optional<shell::Bytes> body;  // nothing: named arguments
    HeaderList headers;
    std::string error;  // "" for success
  };
  // The body type is checked before x-root, and x-root before x-rel. An existing file is refused
  // unless x-mode is exactly "replace". A decoded relative path that climbs up, uses a backslash
  // or carries a drive prefix is an invalid path. A missing root folder is unavailable. An encoded
  // NUL gets as far as creating the temporary file.
  const Case cases[] = {
      {std::nullopt, {}, "IO: expected a binary request body"},
      {png, {{"x-rel", "a.png"}}, "IO: missing header x-root"},
      {png, {{"x-root", enc_root}}, "IO: missing header x-rel"},
      {png, {{"x-root", enc_root}, {"x-rel", "img.png"}}, "EXISTS: " + image + " already exists"},
      {png,
       {{"x-root", enc_root}, {"x-rel", "img.png"}, {"x-mode", "Replace"}},
       "EXISTS: " + image + " already exists"},
      {png,
       {{"x-root", enc_root}, {"x-rel", "img.png"}, {"x-mode", "replace\x01"}},
       "EXISTS: " + image + " already exists"},
      {png,
       {{"x-root", enc_root}, {"x-rel", "%2E%2E%2Fescape.png"}},
       "INVALID_PATH: unsafe relative path: ../escape.png"},
      {png, {{"x-root", enc_root}, {"x-rel", "a%5Cb.png"}}, "INVALID_PATH: unsafe relative path: a\\b.png"},
      {png, {{"x-root", enc_root}, {"x-rel", "C%3Ax.png"}}, "INVALID_PATH: unsafe relative path: C:x.png"},
      {png,
       {{"x-root", enc_root + "%2Fmissing"}, {"x-rel", "a.png"}},
       "UNAVAILABLE: workspace folder is not available: " + root + "/missing"},
      {png,
       {{"x-root", enc_root}, {"x-rel", "a%00b.png"}},
       "IO: create temporary file: file name contained an unexpected NUL byte"},
      {shell::Bytes{}, {{"X-Root", enc_root}, {"X-Rel", "empty.png"}}, ""},
      {png, {{"x-root", enc_root}, {"x-rel", "new%20one.png"}}, ""},
  };
  for (const auto& c : cases) {
    // A case without a body sends a JSON object in its place.
    EXPECT_EQ(call("write_bytes", c.body ? shell::Payload(*c.body) : shell::Payload(shell::Json::object()), c.headers),
              c.error.empty() ? "ok" : c.error);
  }
  // None of the refused writes touched the existing image.
  EXPECT_EQ(test::read_file(image), "old");
  EXPECT_EQ(test::read_file(ws / "empty.png"), "");
  EXPECT_EQ(test::read_file(ws / "new one.png"), "\x89PNG");
  // Only the two new files appear, so no temporary file outlives a refused or finished write.
  EXPECT_EQ(test::names_in(ws.path()), (std::vector<std::string>{"empty.png", "img.png", "new one.png"}));

  // An exact "replace" does overwrite the existing file.
  EXPECT_EQ(call("write_bytes", png, {{"x-root", enc_root}, {"x-rel", "img.png"}, {"x-mode", "replace"}}), "ok");
  EXPECT_EQ(test::read_file(image), "\x89PNG");
}

TEST(WriteExternal, PercentEncodedPathAndRefusals) {
  test::TempDir dir;
  // The whole X-Path is percent-decoded, so the file is created under its decoded name with a
  // space and a non-ASCII letter.
  EXPECT_EQ(
      call("write_external", shell::Bytes{'z', 'i', 'p'}, {{"X-Path", dir.str() + "/Sauvegarde%20d%C3%A9cembre.zip"}}),
      "ok");
  EXPECT_EQ(test::read_file(dir / "Sauvegarde d\xC3\xA9"
                                  "cembre.zip"),
            "zip");
  EXPECT_EQ(call("write_external", shell::Bytes{'x'}, {}), "IO: missing header x-path");
  // A JSON payload is refused before the missing header is noticed.
  EXPECT_EQ(call("write_external", shell::Json::object(), {}), "IO: expected a binary request body");
  // The refused calls created nothing in the folder.
  EXPECT_EQ(test::names_in(dir.path()), std::vector<std::string>{"Sauvegarde d\xC3\xA9"
                                                                 "cembre.zip"});
}

}  // namespace
}  // namespace vp::main
