/*
 * Turns the main window's capability into a permission table. Each permission string is expanded
 * into full command names using the shell's facility list. A "default" permission gives the
 * facility's whole default set, and an "allow-" permission gives the one command it names if the
 * facility lists it. resolve_capability gathers the names into a sorted set, so a command named by
 * several permissions gets a single grant. It fails on the first permission that does not expand.
 */
#include "vp/main/permissions.hpp"

#include <array>
#include <set>

#include "vp/shell/command_names.hpp"
#include "vp/shell/context.hpp"

namespace vp::main {
namespace {

using namespace std::string_view_literals;

constexpr std::array kMainWindows{shell::kMainLabel};

constexpr std::array kMainPermissions{
    // the core facilities' default sets
    "app:default"sv,
    "event:default"sv,
    "image:default"sv,
    "menu:default"sv,
    "path:default"sv,
    "resource:default"sv,
    "tray:default"sv,
    "webview:default"sv,
    "window:default"sv,
    // the page's close guard closes and destroys its own window
    "window:allow-close"sv,
    "window:allow-destroy"sv,
    "dialog:default"sv,
    "update:default"sv,
    // restart only: the page must not be able to end the process
    "process:allow-restart"sv,
};

constexpr Capability kMainCapability{
    .identifier = "main-capability",
    .description = "What the built-in page of the main window may do with the shell",
    .origin = shell::OriginKind::local,
    .windows = kMainWindows,
    .webviews = {},
    .permissions = kMainPermissions,
};

// Linear search of the shell's facility list by exact name; null when none matches.
const shell::names::FacilityCommands* find_facility(std::string_view name) {
  for (const auto& f : shell::names::facilities()) {
    if (f.name == name) return &f;
  }
  return nullptr;
}

// The full command names one permission stands for.
std::expected<std::vector<std::string>, std::string> expand(std::string_view permission) {
  const auto colon = permission.find(':');
  // With no colon, facility stays null and the permission is refused before the substr below can
  // read past colon.
  const auto* facility = colon == std::string_view::npos ? nullptr : find_facility(permission.substr(0, colon));
  if (facility == nullptr) return std::unexpected("unknown permission " + std::string(permission));
  const auto rest = permission.substr(colon + 1);
  const auto full = [&](std::string_view command) {
    return std::string(facility->name) + shell::names::kSeparator + std::string(command);
  };
  std::vector<std::string> out;
  // "path:default" yields every command in the path facility's default set, each joined to the
  // facility name by the shell's separator.
  if (rest == "default") {
    for (const auto command : facility->default_set) out.push_back(full(command));
    return out;
  }
  constexpr std::string_view kAllow = "allow-";
  // "window:allow-close" gives rest "allow-close" and command "close", which must appear in the
  // window facility's command list; any other rest, or an unlisted command, falls through to the
  // error below.
  if (rest.starts_with(kAllow)) {
    const auto command = rest.substr(kAllow.size());
    for (const auto known : facility->commands) {
      if (known == command) return std::vector<std::string>{full(command)};
    }
  }
  return std::unexpected("unknown permission " + std::string(permission));
}

}  // namespace

const Capability& main_capability() { return kMainCapability; }

std::expected<shell::PermissionTable, std::string> resolve_capability(const Capability& capability) {
  // The set removes duplicates, so "window:default" and "window:allow-close" naming the same
  // command still give it one entry.
  std::set<std::string, std::less<>> commands;
  for (const auto permission : capability.permissions) {
    auto names = expand(permission);
    if (!names) return std::unexpected(names.error());
    commands.insert(names->begin(), names->end());
  }
  // Every command gets this same grant: the capability's origin, windows and web views, with no
  // scope.
  const shell::Grant grant{
      .origin = capability.origin,
      .windows = {capability.windows.begin(), capability.windows.end()},
      .webviews = {capability.webviews.begin(), capability.webviews.end()},
      .scope = std::nullopt,
  };
  shell::PermissionTable table;
  for (const auto& name : commands) table.allowed[name].push_back(grant);
  return table;
}

}  // namespace vp::main
