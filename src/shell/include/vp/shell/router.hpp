// Where one call of the page goes: a facility of the shell, after the permission check, or the
// program's command handler.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "vp/shell/acl.hpp"
#include "vp/shell/app.hpp"
#include "vp/shell/ipc.hpp"

namespace vp::shell {

class Router {
 public:
  Router(std::vector<std::unique_ptr<Facility>> facilities, const PermissionTable* permissions, CommandHandler handler);

  // Main thread. Answers the call through its responder, now or later.
  void route(const AppHandle& app, InvokeRequest request) const;

 private:
  void route_checked(const AppHandle& app, InvokeRequest& request) const;

  std::vector<std::unique_ptr<Facility>> facilities_;
  const PermissionTable* permissions_;
  CommandHandler handler_;
};

[[nodiscard]] std::string not_found_text(std::string_view name);

// A command that the shell knows by name (and a permission set may grant) but does not carry out here:
// menus, tray icons, images and the like.
[[nodiscard]] std::string not_offered_text(std::string_view full_name);

// What a facility answers for a command it does not carry out: not offered when the shell knows the
// name, else not found.
[[nodiscard]] std::string unhandled_text(std::string_view full_name);

}  // namespace vp::shell
