// Which of the shell's own commands the page may call: the program's one capability and the permission
// table it resolves to.
#pragma once

#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "vp/shell/acl.hpp"

namespace vp::main {

// A set of permissions for some windows and web views of one origin kind. A permission is named
// "<facility>:default" (the facility's default set) or "<facility>:allow-<command>" (that command alone).
struct Capability {
  std::string_view identifier;
  std::string_view description;
  shell::OriginKind origin = shell::OriginKind::local;
  std::span<const std::string_view> windows;
  std::span<const std::string_view> webviews;
  std::span<const std::string_view> permissions;
};

[[nodiscard]] const Capability& main_capability();

// One grant per command however many permissions name it. Fails on a permission naming no facility's
// set or command.
[[nodiscard]] std::expected<shell::PermissionTable, std::string> resolve_capability(const Capability& capability);

}  // namespace vp::main
