#include <gtest/gtest.h>

#include "vp/shell/args.hpp"
#include "vp/shell/ipc.hpp"

using namespace vp::shell;

namespace {

InvokeRequest request(std::string name, Payload payload) {
  InvokeRequest r;
  r.name = std::move(name);
  r.payload = std::move(payload);
  return r;
}

}  // namespace

TEST(Headers, FindIgnoresLetterCase) {
  Headers h;
  h.add("X-Root", "a");
  h.add("x-root", "b");
  ASSERT_NE(h.find("x-ROOT"), nullptr);
  EXPECT_EQ(*h.find("x-root"), "a");
  EXPECT_EQ(h.find("x-rel"), nullptr);
}

TEST(Responder, AnswersOnceAndAnswersAnErrorWhenDropped) {
  std::vector<Reply> seen;
  {
    Responder r([&](Reply reply) { seen.push_back(std::move(reply)); });
    r.respond(Json(1));
    r.respond(Json(2));
  }
  { Responder dropped([&](Reply reply) { seen.push_back(std::move(reply)); }); }
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(std::get<Json>(seen[0]), Json(1));
  EXPECT_TRUE(std::holds_alternative<ErrorText>(seen[1]));
}

TEST(Args, ErrorsFollowTheShellsForm) {
  struct Case {
    Payload payload;
    std::string error;
  };
  const Case cases[] = {
      {Json::object(), "invalid args `rel` for command `read_text`: command read_text missing required key rel"},
      {Json{{"rel", 5}}, "invalid args `rel` for command `read_text`: invalid type: integer, expected a string"},
      {Json{{"rel", nullptr}}, "invalid args `rel` for command `read_text`: invalid type: null, expected a string"},
      {Bytes{1, 2},
       "invalid args `rel` for command `read_text`: command read_text expected a value for key rel but the IPC "
       "call used a bytes payload"},
  };
  for (const auto& c : cases) {
    auto got = arg_string(request("read_text", c.payload), "rel");
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error(), c.error);
  }
  auto ok = arg_string(request("read_text", Json{{"rel", "a/b"}}), "rel");
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ(*ok, "a/b");
}

TEST(Args, OptionalTextMayBeAbsentOrNull) {
  EXPECT_EQ(arg_optional_string(request("c", Json::object()), "expectedHash").value(), std::nullopt);
  EXPECT_EQ(arg_optional_string(request("c", Json{{"expectedHash", nullptr}}), "expectedHash").value(),
            std::nullopt);
  EXPECT_EQ(arg_optional_string(request("c", Json{{"expectedHash", "ab"}}), "expectedHash").value(), "ab");
  EXPECT_FALSE(arg_optional_string(request("c", Json{{"expectedHash", 1}}), "expectedHash").has_value());
}
