/*
 * Reads typed command arguments out of an invoke request's JSON payload and returns either the
 * value or an error text naming the command and key. Every public reader goes through read_arg,
 * which calls find_arg to locate the key and then a reader to check and convert its JSON type. The
 * reader is built by typed, or given as a lambda. find_arg refuses bytes payloads and missing
 * required keys, while optional readers treat an absent or null key as an empty value. Messages
 * are built by invalid_args_text, and type mismatches name the type found through type_word.
 */
#include "vp/shell/args.hpp"

namespace vp::shell {
namespace {

// Maps a value's JSON type to the word used in mismatch messages; e.g. an array reads "sequence",
// and signed and unsigned integers both read "integer".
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

// Example: a number under "event" where a string is wanted gives the reason "invalid type:
// integer, expected a string".
std::string type_mismatch(const InvokeRequest& request, std::string_view key, const Json& value,
                          std::string_view expected) {
  return invalid_args_text(request.name, key,
                           "invalid type: " + std::string(type_word(value)) + ", expected " + std::string(expected));
}

// Whether a value may be left out: an optional one may also be null.
enum class Presence { required, optional };

// The value under the key, or nullptr for an optional one that is absent or null. A bytes payload, and a
// required key that is missing, are the argument error.
std::expected<const Json*, std::string> find_arg(const InvokeRequest& request, std::string_view key,
                                                 Presence presence) {
  // A bytes payload has no keys, so every key is refused with this same error, whether it is
  // required or optional.
  if (!std::holds_alternative<Json>(request.payload)) {
    return std::unexpected(invalid_args_text(request.name, key,
                                             "command " + request.name + " expected a value for key " +
                                                 std::string(key) + " but the IPC call used a bytes payload"));
  }
  const auto& args = std::get<Json>(request.payload);
  const Json* found = nullptr;
  // A payload that is not an object, such as an array or a number, is treated as having no keys,
  // so a required key is reported missing.
  if (args.is_object()) {
    if (auto it = args.find(key); it != args.end()) found = &*it;
  }
  // For an optional key, absent and explicit null both come back as nullptr, so callers cannot
  // tell the two apart.
  if (presence == Presence::optional) return found == nullptr || found->is_null() ? nullptr : found;
  if (found == nullptr) {
    return std::unexpected(
        invalid_args_text(request.name, key, "command " + request.name + " missing required key " + std::string(key)));
  }
  return found;
}

// The one shape of every reader: find the value, check its type, take it.
template <class T, class Read>
std::expected<T, std::string> read_arg(const InvokeRequest& request, std::string_view key, Presence presence,
                                       Read read) {
  auto found = find_arg(request, key, presence);
  if (!found) return std::unexpected(std::move(found.error()));
  // Only an optional key reaches here with nullptr, and it yields a default T; for
  // std::optional<std::string> that is an empty optional.
  if (*found == nullptr) return T{};
  auto value = read(**found);
  if (!value) return std::unexpected(std::move(value.error()));
  return T(std::move(*value));
}

// A reader of one JSON type: its value, or the mismatch naming what was expected.
template <class T>
auto typed(const InvokeRequest& request, std::string_view key, bool (Json::*is)() const noexcept,
           std::string_view expected) {
  // The lambda keeps request by reference and key as a view, so it is only valid while the
  // caller's arguments live; every reader here uses it within the same call.
  return [&request, key, is, expected](const Json& value) -> std::expected<T, std::string> {
    if (!(value.*is)()) return std::unexpected(type_mismatch(request, key, value, expected));
    return value.get<T>();
  };
}

}  // namespace

// Example: key "event", command "listen" and reason "r" give "invalid args `event` for command
// `listen`: r".
std::string invalid_args_text(std::string_view command, std::string_view key, std::string_view reason) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + std::string(reason);
}

std::expected<std::string, std::string> arg_string(const InvokeRequest& request, std::string_view key) {
  return read_arg<std::string>(request, key, Presence::required,
                               typed<std::string>(request, key, &Json::is_string, "a string"));
}

std::expected<std::optional<std::string>, std::string> arg_optional_string(const InvokeRequest& request,
                                                                           std::string_view key) {
  return read_arg<std::optional<std::string>>(request, key, Presence::optional,
                                              typed<std::string>(request, key, &Json::is_string, "a string"));
}

// is_number_integer accepts signed and unsigned JSON integers but not 3.0, which is reported as
// "invalid type: floating point, expected i64".
std::expected<std::int64_t, std::string> arg_integer(const InvokeRequest& request, std::string_view key) {
  return read_arg<std::int64_t>(request, key, Presence::required,
                                typed<std::int64_t>(request, key, &Json::is_number_integer, "i64"));
}

std::expected<std::optional<bool>, std::string> arg_optional_bool(const InvokeRequest& request, std::string_view key) {
  return read_arg<std::optional<bool>>(request, key, Presence::optional,
                                       typed<bool>(request, key, &Json::is_boolean, "a boolean"));
}

std::expected<std::vector<std::string>, std::string> arg_string_list(const InvokeRequest& request,
                                                                     std::string_view key) {
  const auto item_of = typed<std::string>(request, key, &Json::is_string, "a string");
  // The item reader reports errors under the list's own key and no index; the first bad item ends
  // the read, and an empty array gives an empty list.
  return read_arg<std::vector<std::string>>(
      request, key, Presence::required, [&](const Json& value) -> std::expected<std::vector<std::string>, std::string> {
        if (!value.is_array()) return std::unexpected(type_mismatch(request, key, value, "a sequence"));
        std::vector<std::string> out;
        for (const auto& item : value) {
          auto text = item_of(item);
          if (!text) return std::unexpected(std::move(text.error()));
          out.push_back(std::move(*text));
        }
        return out;
      });
}

// Accepts any JSON type, null included, as long as the key is present; the value is returned as a
// copy.
std::expected<Json, std::string> arg_value(const InvokeRequest& request, std::string_view key) {
  return read_arg<Json>(request, key, Presence::required,
                        [](const Json& value) -> std::expected<Json, std::string> { return value; });
}

}  // namespace vp::shell
