/*
 * Turns the arguments of dialog commands into option structs and turns the user's choice back into
 * a reply. read_message, read_save and read_open read their keys through the shared argument
 * readers and stop at the first error text. read_open builds on read_save and adds the directory
 * and multiple flags. start_folder and extension_pattern prepare values for showing a picker, and
 * message_answer and open_answer shape what the page receives.
 */
#include "vp/shell/dialog_args.hpp"

#include <cctype>
#include <filesystem>
#include <system_error>

#include "embedded.hpp"
#include "vp/encoding/encoding.hpp"
#include "vp/shell/args.hpp"

namespace vp::shell::dialog {
namespace {

std::expected<std::vector<Filter>, std::string> read_filters(const InvokeRequest& request) {
  std::vector<Filter> filters;
  auto value = arg_value(request, "filters");
  // arg_value also fails on a missing key or a bytes payload; both are taken as no filters, so
  // only a present, non-null value is checked.
  if (!value || value->is_null()) return filters;  // absent: any file
  const std::string bad = invalid_args_text(request.name, "filters",
                                            "expected a list of { name, extensions } with text names and extensions");
  if (!value->is_array()) return std::unexpected(bad);
  for (const auto& item : *value) {
    // Each item must be an object with a string name and an array of string extensions; extra keys
    // are ignored, and any other shape anywhere fails the whole list with the same message.
    if (!item.is_object() || !item.contains("name") || !item["name"].is_string() || !item.contains("extensions") ||
        !item["extensions"].is_array()) {
      return std::unexpected(bad);
    }
    Filter filter{.name = item["name"].get<std::string>(), .extensions = {}};
    for (const auto& extension : item["extensions"]) {
      if (!extension.is_string()) return std::unexpected(bad);
      filter.extensions.push_back(extension.get<std::string>());
    }
    filters.push_back(std::move(filter));
  }
  return filters;
}

}  // namespace

// All four keys are read before kind and buttons are judged, so a wrong type in any key is
// reported ahead of an unknown kind or buttons value.
std::expected<MessageBox, std::string> read_message(const InvokeRequest& request, std::string_view default_title) {
  auto message = arg_string(request, "message");
  if (!message) return std::unexpected(message.error());
  auto title = arg_optional_string(request, "title");
  if (!title) return std::unexpected(title.error());
  auto kind = arg_optional_string(request, "kind");
  if (!kind) return std::unexpected(kind.error());
  auto buttons = arg_optional_string(request, "buttons");
  if (!buttons) return std::unexpected(buttons.error());

  MessageBox box{.title = title->value_or(std::string(default_title)),
                 .text = std::move(*message),
                 .kind = MessageKind::info,
                 .ok_cancel = false};
  // The comparison is case-sensitive and absent or null means "info"; e.g. "Warning" is refused.
  const std::string kind_name = kind->value_or("info");
  if (kind_name == "warning") {
    box.kind = MessageKind::warning;
  } else if (kind_name == "error") {
    box.kind = MessageKind::error;
  } else if (kind_name != "info") {
    return std::unexpected(invalid_args_text(request.name, "kind", "expected \"info\", \"warning\" or \"error\""));
  }
  // Absent or null buttons means a lone "ok" button.
  const std::string buttons_name = buttons->value_or("ok");
  if (buttons_name == "okCancel") {
    box.ok_cancel = true;
  } else if (buttons_name != "ok") {
    return std::unexpected(invalid_args_text(request.name, "buttons", "expected \"ok\" or \"okCancel\""));
  }
  return box;
}

std::expected<SaveOptions, std::string> read_save(const InvokeRequest& request) {
  auto title = arg_optional_string(request, "title");
  if (!title) return std::unexpected(title.error());
  auto default_path = arg_optional_string(request, "defaultPath");
  if (!default_path) return std::unexpected(default_path.error());
  auto filters = read_filters(request);
  if (!filters) return std::unexpected(filters.error());
  return SaveOptions{
      .title = std::move(*title), .default_path = std::move(*default_path), .filters = std::move(*filters)};
}

// The save options are read first, so their errors come before those of directory or multiple.
std::expected<OpenOptions, std::string> read_open(const InvokeRequest& request) {
  auto common = read_save(request);
  if (!common) return std::unexpected(common.error());
  auto directory = arg_optional_bool(request, "directory");
  if (!directory) return std::unexpected(directory.error());
  auto multiple = arg_optional_bool(request, "multiple");
  if (!multiple) return std::unexpected(multiple.error());
  OpenOptions options;
  // Copies what read_save produced into the PickerOptions part of options, leaving directory and
  // multiple to be set next.
  static_cast<PickerOptions&>(options) = std::move(*common);
  options.directory = directory->value_or(false);
  options.multiple = multiple->value_or(false);
  return options;
}

// Returns the default path if it is an existing folder, else its parent if the path is absolute
// and the parent exists, else home; e.g. "/tmp/report.txt" with /tmp present gives "/tmp". A
// failing check is written to ec and counts as not a folder.
std::string start_folder(std::string_view default_path, std::string_view home) {
  const std::filesystem::path path{std::string(default_path)};
  std::error_code ec;
  if (!path.empty() && std::filesystem::is_directory(path, ec)) return path.string();
  if (path.is_absolute() && std::filesystem::is_directory(path.parent_path(), ec)) return path.parent_path().string();
  return std::string(home);
}

// Builds a case-insensitive glob for one extension after dropping a leading dot: each letter
// becomes a bracket of both cases and glob characters are bracketed to be literal. E.g. ".Gz"
// gives "*.[gG][zZ]", and "" or "*" gives "*".
std::string extension_pattern(std::string_view extension) {
  if (extension.starts_with('.')) extension.remove_prefix(1);
  if (extension.empty() || extension == "*") return "*";
  std::string pattern = "*.";
  for (const char c : extension) {
    const auto u = static_cast<unsigned char>(c);
    if (std::isalpha(u)) {
      pattern += '[';
      pattern += static_cast<char>(std::tolower(u));
      pattern += static_cast<char>(std::toupper(u));
      pattern += ']';
    } else if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\') {
      // Taken as the character itself, not as a wildcard.
      pattern += '[';
      pattern += c;
      pattern += ']';
    } else {
      pattern += c;
    }
  }
  return pattern;
}

// The page receives the text "Ok" or "Cancel".
Json message_answer(bool ok) { return Json(ok ? "Ok" : "Cancel"); }

// An empty choice, a cancelled dialog, gives null. A path that is not UTF-8 turns the whole answer
// into an error showing a lossy form of that path. One pick returns the first path as a string;
// multiple returns an array, even for one path.
Reply open_answer(const std::vector<std::string>& chosen, bool multiple) {
  if (chosen.empty()) return Json(nullptr);
  for (const auto& path : chosen) {
    if (!encoding::is_utf8(path))
      return reply_error("the chosen path is not valid UTF-8: " + encoding::utf8_lossy(path));
  }
  if (!multiple) return Json(chosen.front());
  Json list = Json::array();
  for (const auto& path : chosen) list.push_back(path);
  return list;
}

std::string_view page_script() { return embedded::dialog_js(); }

}  // namespace vp::shell::dialog
