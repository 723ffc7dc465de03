#include "vp/shell/args.hpp"

namespace vp::shell {
namespace {

std::string_view type_word(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "boolean";
    case Json::value_t::string: return "string";
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return "integer";
    case Json::value_t::number_float: return "floating point";
    default: return "value";
  }
}

// A found value, or the argument error for a bytes payload or a missing key.
std::expected<const Json*, std::string> find_arg(const InvokeRequest& request, std::string_view key) {
  if (!std::holds_alternative<Json>(request.payload)) {
    return std::unexpected(invalid_args_text(request.name, key,
                                             "command " + request.name + " expected a value for key " +
                                                 std::string(key) + " but the IPC call used a bytes payload"));
  }
  const auto& args = std::get<Json>(request.payload);
  if (args.is_object()) {
    if (auto it = args.find(key); it != args.end()) return &*it;
  }
  return nullptr;
}

std::string missing_key(const InvokeRequest& request, std::string_view key) {
  return invalid_args_text(request.name, key, "command " + request.name + " missing required key " + std::string(key));
}

std::string type_mismatch(const InvokeRequest& request, std::string_view key, const Json& value,
                          std::string_view expected) {
  return invalid_args_text(request.name, key,
                           "invalid type: " + std::string(type_word(value)) + ", expected " + std::string(expected));
}

}  // namespace

std::string invalid_args_text(std::string_view command, std::string_view key, std::string_view reason) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + std::string(reason);
}

std::expected<std::string, std::string> arg_string(const InvokeRequest& request, std::string_view key) {
  auto found = find_arg(request, key);
  if (!found) return std::unexpected(found.error());
  const Json* value = *found;
  if (value == nullptr) return std::unexpected(missing_key(request, key));
  if (!value->is_string()) return std::unexpected(type_mismatch(request, key, *value, "a string"));
  return value->get<std::string>();
}

std::expected<std::optional<std::string>, std::string> arg_optional_string(const InvokeRequest& request,
                                                                           std::string_view key) {
  auto found = find_arg(request, key);
  if (!found) return std::unexpected(found.error());
  const Json* value = *found;
  if (value == nullptr || value->is_null()) return std::optional<std::string>{};
  if (!value->is_string()) return std::unexpected(type_mismatch(request, key, *value, "a string"));
  return std::optional<std::string>{value->get<std::string>()};
}

std::expected<std::int64_t, std::string> arg_integer(const InvokeRequest& request, std::string_view key) {
  auto found = find_arg(request, key);
  if (!found) return std::unexpected(found.error());
  const Json* value = *found;
  if (value == nullptr) return std::unexpected(missing_key(request, key));
  if (!value->is_number_integer()) return std::unexpected(type_mismatch(request, key, *value, "i64"));
  return value->get<std::int64_t>();
}

std::expected<std::optional<bool>, std::string> arg_optional_bool(const InvokeRequest& request, std::string_view key) {
  auto found = find_arg(request, key);
  if (!found) return std::unexpected(found.error());
  const Json* value = *found;
  if (value == nullptr || value->is_null()) return std::optional<bool>{};
  if (!value->is_boolean()) return std::unexpected(type_mismatch(request, key, *value, "a boolean"));
  return std::optional<bool>{value->get<bool>()};
}

std::expected<std::vector<std::string>, std::string> arg_string_list(const InvokeRequest& request,
                                                                     std::string_view key) {
  auto found = find_arg(request, key);
  if (!found) return std::unexpected(found.error());
  const Json* value = *found;
  if (value == nullptr) return std::unexpected(missing_key(request, key));
  if (!value->is_array()) return std::unexpected(type_mismatch(request, key, *value, "a sequence"));
  std::vector<std::string> out;
  for (const auto& item : *value) {
    if (!item.is_string()) return std::unexpected(type_mismatch(request, key, item, "a string"));
    out.push_back(item.get<std::string>());
  }
  return out;
}

std::expected<Json, std::string> arg_value(const InvokeRequest& request, std::string_view key) {
  auto found = find_arg(request, key);
  if (!found) return std::unexpected(found.error());
  if (*found == nullptr) return std::unexpected(missing_key(request, key));
  return **found;
}

}  // namespace vp::shell
