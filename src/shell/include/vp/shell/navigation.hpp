// Where the main view may go: it stays on the built-in page; an http(s) link the user follows opens in the
// system's browser, and every other navigation is refused.
#pragma once

#include <string_view>

namespace vp::shell {

enum class NavigationVerdict { stay, open_outside, refuse };

struct Navigation {
  std::string_view uri;           // where to
  bool new_window = false;        // a link with a target of its own, or window.open
  bool followed_by_user = false;  // a link the user clicked
};

[[nodiscard]] NavigationVerdict judge_navigation(const Navigation& navigation);

// An address of the built-in page: on its origin.
[[nodiscard]] bool is_built_in_page(std::string_view uri);

}  // namespace vp::shell
