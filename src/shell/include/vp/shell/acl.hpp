// Which of the shell's own commands a page may call, and from where.
#pragma once

#include <expected>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vp::shell {

enum class OriginKind { local, remote };

struct Grant {
  OriginKind origin = OriginKind::local;
  std::vector<std::string> windows;   // glob patterns matched against the whole window label
  std::vector<std::string> webviews;  // glob patterns matched against the whole web-view label
  std::optional<nlohmann::ordered_json> scope;
};

// Full command name ("window|close") -> grants.
struct PermissionTable {
  std::map<std::string, std::vector<Grant>, std::less<>> allowed;
  std::map<std::string, std::vector<Grant>, std::less<>> denied;
};

struct CallSite {
  OriginKind origin = OriginKind::local;
  std::string window_label;
  std::string webview_label;
};

// Glob match of a whole label: "*" any run, "?" one character, "[...]" a set; no separators.
[[nodiscard]] bool glob_match(std::string_view pattern, std::string_view text);

// Nothing when the call may go to its facility, else "Command <full name> not allowed by ACL".
[[nodiscard]] std::expected<void, std::string> check_permission(const PermissionTable& table,
                                                                std::string_view full_name, const CallSite& site);

[[nodiscard]] std::string not_allowed_text(std::string_view full_name);

}  // namespace vp::shell
