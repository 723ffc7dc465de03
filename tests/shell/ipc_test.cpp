/*
 * Checks the parts of the page-to-shell channel that run without a window. These are header
 * lookup, one-shot responders, argument readers and their error texts, and splitting a request
 * body by Content-Type into JSON arguments or raw bytes. Also covered are JSON depth bounds, error
 * texts for escaped exceptions, navigation verdicts for the main view, and the values filled into
 * the bridge script. The request helper sets only the name and payload, so readers see default
 * headers, caller and responder.
 */
#include "vp/shell/ipc.hpp"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "vp/shell/args.hpp"
#include "vp/shell/bridge.hpp"
#include "vp/shell/json.hpp"
#include "vp/shell/navigation.hpp"

using namespace vp::shell;

namespace {

// A body reader that is always at its end. It stands for a raw body not yet read, which arg_string
// still counts as a bytes payload.
struct EmptyBody final : BodyReader {
  std::expected<std::size_t, std::string> read(std::span<std::uint8_t>) override { return 0; }
};

InvokeRequest request(std::string name, Payload payload) {
  InvokeRequest r;
  r.name = std::move(name);
  r.payload = std::move(payload);
  return r;
}

}  // namespace

// Names match in any letter case and the first added value wins, so "a" is found, not "b". An
// unknown name gives nullptr.
TEST(Headers, FindIgnoresLetterCase) {
  Headers h;
  h.add("X-Root", "a");
  h.add("x-root", "b");
  ASSERT_NE(h.find("x-ROOT"), nullptr);
  EXPECT_EQ(*h.find("x-root"), "a");
  EXPECT_EQ(h.find("x-rel"), nullptr);
}

// Only the first reply is forwarded, so Json(2) is lost. A Responder destroyed without replying
// sends an error, which makes exactly two replies.
TEST(Responder, AnswersOnceAndAnswersAnErrorWhenDropped) {
  std::vector<Reply> seen;
  {
    Responder r([&](Reply reply) { seen.push_back(std::move(reply)); });
    r.respond(Json(1));
    r.respond(Json(2));
  }
  {
    Responder dropped([&](Reply reply) { seen.push_back(std::move(reply)); });
  }
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(std::get<Json>(seen[0]), Json(1));
  EXPECT_TRUE(std::holds_alternative<ErrorText>(seen[1]));
}

// Every refusal reads "invalid args `key` for command `name`: reason". A null value counts as a
// wrong type, not as missing. Any non-JSON payload, read or not, gets the bytes-payload reason.
TEST(Args, ErrorsFollowTheShellsForm) {
  struct Case {
    Payload payload;
    std::string error;
  };
  const std::string bytes_payload =
      "invalid args `rel` for command `read_text`: command read_text expected a value for key rel but the IPC "
      "call used a bytes payload";
  Case cases[] = {
      {Json::object(), "invalid args `rel` for command `read_text`: command read_text missing required key rel"},
      {Json{{"rel", 5}}, "invalid args `rel` for command `read_text`: invalid type: integer, expected a string"},
      {Json{{"rel", nullptr}}, "invalid args `rel` for command `read_text`: invalid type: null, expected a string"},
      {Bytes{1, 2}, bytes_payload},
      {std::make_unique<EmptyBody>(), bytes_payload},  // a raw body not yet read
  };
  for (auto& c : cases) {
    auto got = arg_string(request("read_text", std::move(c.payload)), "rel");
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error(), c.error);
  }
  auto ok = arg_string(request("read_text", Json{{"rel", "a/b"}}), "rel");
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ(*ok, "a/b");
}

// Unlike arg_string, the optional reader treats null like an absent key, but it still refuses a
// wrong type.
TEST(Args, OptionalTextMayBeAbsentOrNull) {
  EXPECT_EQ(arg_optional_string(request("c", Json::object()), "expectedHash").value(), std::nullopt);
  EXPECT_EQ(arg_optional_string(request("c", Json{{"expectedHash", nullptr}}), "expectedHash").value(), std::nullopt);
  EXPECT_EQ(arg_optional_string(request("c", Json{{"expectedHash", "ab"}}), "expectedHash").value(), "ab");
  EXPECT_FALSE(arg_optional_string(request("c", Json{{"expectedHash", 1}}), "expectedHash").has_value());
}

namespace {

// nested(3) gives "[[[]]]", arrays three levels deep.
std::string nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

Headers with_type(const char* type) {
  Headers h;
  if (type != nullptr) h.add("Content-Type", type);
  return h;
}

}  // namespace

// The media type before any ";" is trimmed of spaces and compared in any letter case. So
// "application/jsonx" and text types stay raw bytes, as does a body with no Content-Type.
TEST(Payload, JsonMediaTypesInAnyLetterCaseCarryArgumentsEverythingElseRawBytes) {
  const Bytes json{'{', '"', 'a', '"', ':', '1', '}'};
  struct Case {
    const char* type;
    bool arguments;
  };
  const Case cases[] = {
      {"application/json", true},
      {"Application/JSON", true},
      {"application/json; charset=utf-8", true},
      {" application/json ;x=y", true},
      {"application/jsonx", false},
      {"application/octet-stream", false},
      {"text/plain;charset=UTF-8", false},
      {nullptr, false},
  };
  for (const auto& c : cases) {
    auto payload = decode_payload(with_type(c.type), json);
    ASSERT_TRUE(payload.has_value()) << (c.type ? c.type : "(none)");
    EXPECT_EQ(std::holds_alternative<Json>(*payload), c.arguments) << (c.type ? c.type : "(none)");
    if (c.arguments) {
      EXPECT_EQ(std::get<Json>(*payload), Json({{"a", 1}}));
    }
  }
  // No body: no arguments, unless the page sent an empty body as bytes.
  EXPECT_EQ(std::get<Json>(*decode_payload(with_type(nullptr), {})), Json::object());
  // An empty JSON body reads as empty arguments rather than as a parse error.
  EXPECT_EQ(std::get<Json>(*decode_payload(with_type("application/json"), {})), Json::object());
  EXPECT_TRUE(std::holds_alternative<Bytes>(*decode_payload(with_type("application/octet-stream"), {})));
}

TEST(Payload, ArgumentsThatAreNoJsonOrNestTooDeepAreRefused) {
  // The error text for depth names the 128-level bound.
  const std::string deep = "{\"payload\":" + nested(100000) + "}";
  const struct {
    std::string body;
    std::string error;
  } cases[] = {
      {"{\"a\":", "the command's arguments are not valid JSON"},
      {deep, "the command's arguments are nested more than 128 levels deep"},
  };
  for (const auto& c : cases) {
    auto payload = decode_payload(with_type("application/json"), Bytes(c.body.begin(), c.body.end()));
    ASSERT_FALSE(payload.has_value());
    EXPECT_EQ(payload.error(), c.error);
  }
}

// kMaxJsonDepth levels pass and one more fails. The "{"a":[{"b":...}]}" wrapper adds three levels,
// so kMaxJsonDepth-3 inside fits and kMaxJsonDepth-2 is one too deep.
TEST(Json, NestingUpToTheBoundIsRead) {
  EXPECT_TRUE(parse_json(nested(kMaxJsonDepth)).has_value());
  EXPECT_EQ(parse_json(nested(kMaxJsonDepth + 1)).error(), JsonFault::too_deep);
  EXPECT_EQ(parse_json("{\"a\":[{\"b\":" + nested(kMaxJsonDepth - 2) + "}]}").error(), JsonFault::too_deep);
  EXPECT_TRUE(parse_json("{\"a\":[{\"b\":" + nested(kMaxJsonDepth - 3) + "}]}").has_value());
  EXPECT_EQ(parse_json(std::string(200, '[')).error(), JsonFault::too_deep);  // deep before it is known broken
  // Input that is cut off but shallow is invalid, not too deep.
  EXPECT_EQ(parse_json("[1,").error(), JsonFault::invalid);
  EXPECT_EQ(describe(JsonFault::too_deep), "nested more than 128 levels deep");
}

// Running out of memory has its own text, and a runtime_error's message is appended. A thrown
// value that is no exception class gets the bare text.
TEST(Failure, AnEscapedExceptionBecomesAnErrorText) {
  EXPECT_EQ(failure_text(std::make_exception_ptr(std::bad_alloc())), "the command ran out of memory");
  EXPECT_EQ(failure_text(std::make_exception_ptr(std::runtime_error("disk on fire"))),
            "the command failed: disk on fire");
  EXPECT_EQ(failure_text(std::make_exception_ptr(42)), "the command failed");
}

// A Navigation is a URI and two flags: the first asks for a new window and the second marks a user
// action. Only the built-in origin stays, and only in the same window. http and https open outside
// only on a user action, and every other scheme is refused.
TEST(Navigation, TheMainViewStaysOnTheBuiltInPage) {
  struct Case {
    Navigation navigation;
    NavigationVerdict verdict;
  };
  const Case cases[] = {
      {{"vp://localhost/index.html", false, false}, NavigationVerdict::stay},
      {{"vp://localhost/", false, true}, NavigationVerdict::stay},
      {{"vp://localhost", false, false}, NavigationVerdict::stay},
      {{"vp://localhost.example/", false, false}, NavigationVerdict::refuse},
      {{"vp://localhost/index.html", true, true}, NavigationVerdict::refuse},  // no second window
      {{"https://example.com/", false, true}, NavigationVerdict::open_outside},
      {{"HTTP://example.com/", true, true}, NavigationVerdict::open_outside},
      {{"https://example.com/", false, false}, NavigationVerdict::refuse},  // a script or a form, not the user
      {{"https://example.com/", true, false}, NavigationVerdict::refuse},
      {{"about:blank", false, false}, NavigationVerdict::refuse},
      {{"data:text/html,x", false, true}, NavigationVerdict::refuse},
      {{"file:///etc/passwd", false, true}, NavigationVerdict::refuse},
      {{"ipc://localhost/startup_ready", false, true}, NavigationVerdict::refuse},
      {{"javascript:alert(1)", false, true}, NavigationVerdict::refuse},
      {{"", false, true}, NavigationVerdict::refuse},
  };
  for (const auto& c : cases) EXPECT_EQ(judge_navigation(c.navigation), c.verdict) << c.navigation.uri;
}

// The bridge script is a file of its own; the host puts its values in, from the constants the channel checks.
TEST(Bridge, TheScriptCarriesTheChannelsAddressHeadersAndKey) {
  const std::string key = "0123456789abcdef0123456789abcdef";
  const std::string script = bridge_script(key);
  // The values follow the last "})(" as one JSON object, closed by ");\n". Parsing it shows each
  // value came from the channel constants and the key.
  const auto values = script.rfind("})(");
  ASSERT_NE(values, std::string::npos);
  const std::string tail = script.substr(values + 3);
  ASSERT_TRUE(tail.ends_with(");\n")) << tail;
  const auto host = parse_json(tail.substr(0, tail.size() - 3));
  ASSERT_TRUE(host.has_value()) << tail;
  EXPECT_EQ(*host, (Json{{"channel", std::string(kChannelScheme) + "://" + std::string(kHost) + "/"},
                         {"keyHeader", std::string(kChannelKeyHeader)},
                         {"lengthHeader", std::string(kBodyLengthHeader)},
                         {"key", key}}));
  EXPECT_EQ((*host)["channel"], "ipc://localhost/");
  // No placeholder name may remain once the values are filled in.
  EXPECT_EQ(script.find("VP_BRIDGE_HOST"), std::string::npos) << "every value is filled in";
  EXPECT_NE(script.find("Object.defineProperty(window, \"__VP_BRIDGE__\""), std::string::npos);
}
