#include "vp/shell/json.hpp"

namespace vp::shell {

std::expected<Json, JsonFault> parse_json(std::string_view text) {
  bool too_deep = false;
  // The depth passed with a start event is that of the array or object being started, counted from 0.
  auto bound = [&too_deep](int depth, Json::parse_event_t event, Json&) {
    const bool starts = event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start;
    if (starts && depth >= kMaxJsonDepth) too_deep = true;
    return !too_deep;  // once too deep, nothing more is kept
  };
  Json value = Json::parse(text.begin(), text.end(), bound, /*allow_exceptions=*/false);
  if (too_deep) return std::unexpected(JsonFault::too_deep);
  if (value.is_discarded()) return std::unexpected(JsonFault::invalid);
  return value;
}

std::string describe(JsonFault fault) {
  if (fault == JsonFault::too_deep) return "nested more than " + std::to_string(kMaxJsonDepth) + " levels deep";
  return "not valid JSON";
}

std::string dump_json(const Json& value, bool ascii) {
  return value.dump(-1, ' ', ascii, Json::error_handler_t::replace);
}

}  // namespace vp::shell
