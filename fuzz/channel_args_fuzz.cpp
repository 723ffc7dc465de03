// The command channel's request bodies: what the page sends becomes named arguments or raw bytes. For any
// media type and body: a JSON media type in any letter case gives arguments exactly when the body is JSON
// nested at most kMaxJsonDepth levels (the same value the plain parser reads) or empty; JSON nested deeper
// is refused as too deep, and a broken text as not JSON unless it was already too deep where it broke;
// every other media type gives the body back as raw bytes, unchanged.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "vp/shell/ipc.hpp"
#include "vp/shell/json.hpp"

namespace {

using namespace vp::shell;

void check(bool ok) {
  if (!ok) std::abort();
}

// The deepest nesting of arrays and objects, walked without recursion.
int depth_of(const Json& value) {
  int deepest = 0;
  std::vector<std::pair<const Json*, int>> todo{{&value, 0}};
  while (!todo.empty()) {
    auto [at, level] = todo.back();
    todo.pop_back();
    if (!at->is_structured()) continue;
    deepest = std::max(deepest, level + 1);
    for (const auto& child : *at) todo.emplace_back(&child, level + 1);
  }
  return deepest;
}

const char* const kTypes[] = {"application/json",        "Application/JSON",  "application/json; charset=utf-8",
                              " application/json ;x",    "application/jsonx", "application/octet-stream",
                              "text/plain;charset=UTF-8"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const auto pick = input.ConsumeIntegralInRange<std::size_t>(0, std::size(kTypes));
  const std::string body_text = input.ConsumeRemainingBytesAsString();
  const Bytes body(body_text.begin(), body_text.end());
  Headers headers;
  if (pick < std::size(kTypes)) headers.add("Content-Type", kTypes[pick]);
  const bool json = pick < std::size(kTypes) && is_json_media_type(kTypes[pick]);

  auto payload = decode_payload(headers, body);
  if (!json) {
    if (pick == std::size(kTypes) && body.empty()) {
      check(payload && std::get<Json>(*payload) == Json::object());
    } else {
      check(payload && std::get<Bytes>(*payload) == body);
    }
    return 0;
  }
  if (body.empty()) {
    check(payload && std::get<Json>(*payload) == Json::object());
    return 0;
  }
  const Json plain = Json::parse(body_text, nullptr, /*allow_exceptions=*/false);
  const std::string too_deep = "the command's arguments are nested more than 128 levels deep";
  if (plain.is_discarded()) {
    check(!payload && (payload.error() == "the command's arguments are not valid JSON" || payload.error() == too_deep));
  } else if (depth_of(plain) > kMaxJsonDepth) {
    check(!payload && payload.error() == too_deep);
  } else {
    check(payload.has_value() && std::get<Json>(*payload) == plain);
    check(parse_json(plain.dump()).value() == plain);
  }
  return 0;
}
