// What the dialog facility ("dialog|message", "dialog|open", "dialog|save") reads from a call and answers,
// and its page script, which puts message boxes behind window.alert and window.confirm. None of it needs a
// window; showing the dialogs does (vp/shell/dialog.hpp).
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vp/shell/app.hpp"

namespace vp::shell::dialog {

struct Filter {
  std::string name;                     // the label shown in the picker
  std::vector<std::string> extensions;  // without the dot; "*" for any file
};

// What both pickers take.
struct PickerOptions {
  std::optional<std::string> title;
  // Opening: a folder to start in, or a file to start on. Saving: a file name, or a path whose folder the
  // picker starts in.
  std::optional<std::string> default_path;
  std::vector<Filter> filters;
};

using SaveOptions = PickerOptions;

struct OpenOptions : PickerOptions {
  bool directory = false;
  bool multiple = false;
};

// `default_title` serves a box whose call names none.
[[nodiscard]] std::expected<MessageBox, std::string> read_message(const InvokeRequest& request,
                                                                  std::string_view default_title);
[[nodiscard]] std::expected<OpenOptions, std::string> read_open(const InvokeRequest& request);
[[nodiscard]] std::expected<SaveOptions, std::string> read_save(const InvokeRequest& request);

// The folder a picker starts in: the default path when it names a folder, else the folder of an absolute
// default path when that is one, else the home folder (left to itself, the picker starts on its list of
// recent files, which is empty for a new user and not where anyone keeps a workspace).
[[nodiscard]] std::string start_folder(std::string_view default_path, std::string_view home);

// The picker's pattern for one extension, matching it in any letter case: "exe" -> "*.[eE][xX][eE]".
[[nodiscard]] std::string extension_pattern(std::string_view extension);

// "Ok" for OK, else "Cancel".
[[nodiscard]] Json message_answer(bool ok);
// null when nothing was chosen; else the one path, or the list of paths when several may be chosen. A path
// that is not UTF-8 cannot travel to the page, and fails the answer.
[[nodiscard]] Reply open_answer(const std::vector<std::string>& chosen, bool multiple);

// Replaces window.alert (a box, returns at once) and window.confirm (a promise of true for OK only).
[[nodiscard]] std::string_view page_script();

}  // namespace vp::shell::dialog
