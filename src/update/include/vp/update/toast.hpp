// The update notification's document: built as text, then read back as XML before it is shown.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace vp::update {

// The opening, the escaped title, "</text><text>", the escaped body, the closing.
[[nodiscard]] std::string update_toast_text(std::string_view title, std::string_view body);

struct ToastTexts {
  std::string title;
  std::string body;
};

// Reads the document; fails when XML refuses it (for example for a control character such as U+0001).
[[nodiscard]] std::expected<ToastTexts, std::string> load_update_toast(std::string_view xml);

}  // namespace vp::update
