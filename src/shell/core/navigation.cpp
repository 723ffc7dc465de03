#include "vp/shell/navigation.hpp"

#include <string>

#include "vp/encoding/encoding.hpp"
#include "vp/shell/bridge.hpp"

namespace vp::shell {
namespace {

bool has_scheme(std::string_view uri, std::string_view scheme) {
  return uri.size() > scheme.size() && uri[scheme.size()] == ':' &&
         encoding::starts_with_ignoring_ascii_case(uri, scheme);
}

}  // namespace

bool is_built_in_page(std::string_view uri) {
  const std::string origin(kAssetOrigin);
  return uri == origin || uri.starts_with(origin + "/");
}

NavigationVerdict judge_navigation(const Navigation& navigation) {
  // The application has one window: its page never opens a second one of its own.
  if (!navigation.new_window && is_built_in_page(navigation.uri)) return NavigationVerdict::stay;
  const bool web = has_scheme(navigation.uri, "http") || has_scheme(navigation.uri, "https");
  if (web && navigation.followed_by_user) return NavigationVerdict::open_outside;
  return NavigationVerdict::refuse;
}

}  // namespace vp::shell
