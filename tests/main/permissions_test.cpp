/*
 * Tests the capability granted to the main window once it is resolved into a permission table of
 * per-command grants and denials. It also tests the check that accepts or refuses a call by
 * command name, origin and window and webview labels. A call passes only if a grant matches its
 * origin and either a window or a webview glob, and no denial matches. The tests also cover the
 * glob matcher used on labels and the list of shell command names the table may contain. An
 * unknown permission makes resolution fail outright.
 */
#include "vp/main/permissions.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "vp/shell/acl.hpp"
#include "vp/shell/command_names.hpp"

namespace {

using vp::shell::CallSite;
using vp::shell::OriginKind;

// The table is resolved once and cached in a function-local static, which every test then shares.
const vp::shell::PermissionTable& main_table() {
  static const auto table = *vp::main::resolve_capability(vp::main::main_capability());
  return table;
}

TEST(MainPermissions, GrantsExactly102CommandsWithTheFacilityCounts) {
  std::map<std::string, int> counts;
  for (const auto& [name, grants] : main_table().allowed) {
    // The facility is the part of the command name before the '|'.
    counts[name.substr(0, name.find('|'))]++;
    ASSERT_TRUE(vp::shell::names::is_known(name)) << name;
    ASSERT_EQ(grants.size(), 1u) << name;
    const auto& g = grants.front();
    EXPECT_EQ(g.origin, OriginKind::local) << name;
    EXPECT_EQ(g.windows, std::vector<std::string>{"main"}) << name;
    EXPECT_TRUE(g.webviews.empty()) << name;
    EXPECT_FALSE(g.scope.has_value()) << name;
  }
  EXPECT_EQ(main_table().allowed.size(), 102u);
  EXPECT_TRUE(main_table().denied.empty());
  // These counts add up to the 102 commands checked above: 8+3+4+5+22+8+1+1+12+4+4+30.
  const std::map<std::string, int> expected{
      {"app", 8},     {"dialog", 3},   {"event", 4}, {"image", 5},  {"menu", 22},   {"path", 8},
      {"process", 1}, {"resource", 1}, {"tray", 12}, {"update", 4}, {"webview", 4}, {"window", 30},
  };
  EXPECT_EQ(counts, expected);
}

TEST(MainPermissions, ChecksCallsByNameOriginAndWindow) {
  struct Case {
    const char* name;
    OriginKind origin;
    const char* window;
    bool allowed;
  };
  // Some window commands (close, destroy) are granted while others (show, set_size, set_title) are
  // not. Window labels must match exactly and case-sensitively, and any remote origin is refused.
  // Each CallSite gives the same label as both window and webview.
  const Case cases[] = {
      {"window|scale_factor", OriginKind::local, "main", true},
      {"window|close", OriginKind::local, "main", true},
      {"window|destroy", OriginKind::local, "main", true},
      {"window|internal_toggle_maximize", OriginKind::local, "main", true},
      {"app|shell_version", OriginKind::local, "main", true},
      {"dialog|message", OriginKind::local, "main", true},
      {"update|download_and_install", OriginKind::local, "main", true},
      {"process|restart", OriginKind::local, "main", true},
      {"process|exit", OriginKind::local, "main", false},
      {"window|set_size", OriginKind::local, "main", false},
      {"window|set_title", OriginKind::local, "main", false},
      {"window|show", OriginKind::local, "main", false},
      {"window|unminimize", OriginKind::local, "main", false},
      {"window|no_such_command", OriginKind::local, "main", false},
      {"window|scale_factor", OriginKind::local, "other", false},
      {"window|scale_factor", OriginKind::local, "main2", false},
      {"window|scale_factor", OriginKind::local, "Main", false},
      {"window|scale_factor", OriginKind::local, "", false},
      {"window|scale_factor", OriginKind::remote, "main", false},
  };
  for (const auto& c : cases) {
    const auto result = vp::shell::check_permission(main_table(), c.name, CallSite{c.origin, c.window, c.window});
    EXPECT_EQ(result.has_value(), c.allowed) << c.name << " from " << c.window;
    // The error text is checked only for calls that are expected to be refused.
    if (!c.allowed && !result) {
      EXPECT_EQ(result.error(), std::string("Command ") + c.name + " not allowed by ACL");
    }
  }
}

TEST(MainPermissions, NoOtherWindowAndNoRemotePageMayCallAnyGrantedCommand) {
  for (const auto& [name, grants] : main_table().allowed) {
    EXPECT_FALSE(vp::shell::check_permission(main_table(), name, {OriginKind::local, "settings", "settings"})) << name;
    EXPECT_FALSE(vp::shell::check_permission(main_table(), name, {OriginKind::remote, "main", "main"})) << name;
  }
}

// The same grant appears under both allowed and denied, and the call is refused. A grant with no
// windows and the webview pattern "view-*" admits a call whose webview label matches. With the
// labels swapped, neither pattern matches.
TEST(PermissionCheck, AnExplicitDenialWinsOverAGrant) {
  vp::shell::PermissionTable table;
  const vp::shell::Grant main{OriginKind::local, {"main"}, {}, std::nullopt};
  table.allowed["window|title"].push_back(main);
  table.denied["window|title"].push_back(main);
  table.allowed["window|theme"].push_back({OriginKind::local, {}, {"view-*"}, std::nullopt});
  EXPECT_FALSE(vp::shell::check_permission(table, "window|title", {OriginKind::local, "main", "main"}));
  // a web-view pattern alone admits the call
  EXPECT_TRUE(vp::shell::check_permission(table, "window|theme", {OriginKind::local, "main", "view-2"}));
  EXPECT_FALSE(vp::shell::check_permission(table, "window|theme", {OriginKind::local, "view-2", "main"}));
}

TEST(PermissionCheck, UnknownPermissionsFailToResolve) {
  using namespace std::string_view_literals;
  // Covers an unknown permission in a known facility, an unknown facility, a bare facility with no
  // ':', and an unknown set name.
  for (const auto bad : {"window:allow-fly"sv, "nothing:default"sv, "window"sv, "window:all"sv}) {
    const std::string_view one[] = {bad};
    vp::main::Capability capability{
        .identifier = "t", .description = "", .windows = {}, .webviews = {}, .permissions = one};
    EXPECT_FALSE(vp::main::resolve_capability(capability)) << bad;
  }
}

TEST(GlobMatch, MatchesTheWholeLabel) {
  struct Case {
    const char* pattern;
    const char* text;
    bool match;
  };
  // Matching covers the whole label. '?' matches one character, '*' any run including none, and a
  // bracketed class matches one character, negated by '!' or '^', with ranges allowed. A ']' first
  // in a class and a '-' at its end are literal, and an unclosed '[' is matched as plain text.
  const Case cases[] = {
      {"main", "main", true},
      {"main", "main2", false},
      {"main", "xmain", false},
      {"main", "", false},
      {"", "", true},
      {"*", "", true},
      {"*", "anything", true},
      {"**", "a", true},
      {"m?in", "main", true},
      {"m?in", "min", false},
      {"ma*", "main", true},
      {"*n", "main", true},
      {"a*b*c", "aXbYc", true},
      {"a*b*c", "aXbY", false},
      {"*a*a", "aaa", true},
      {"[mn]ain", "nain", true},
      {"[!m]ain", "main", false},
      {"[^m]ain", "xain", true},
      {"[a-c]x", "bx", true},
      {"[a-c]x", "dx", false},
      {"[]]", "]", true},
      {"[a-]", "-", true},
      {"[", "[", true},
      {"[ab", "[ab", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(vp::shell::glob_match(c.pattern, c.text), c.match) << c.pattern << " ~ " << c.text;
  }
}

// Only "facility|command" pairs the shell knows are accepted. Every entry of each facility's
// default set must itself be a known name.
TEST(CommandNames, KnowsTheShellsCommandsOnly) {
  EXPECT_TRUE(vp::shell::names::is_known("window|set_size"));
  EXPECT_TRUE(vp::shell::names::is_known("process|exit"));
  EXPECT_FALSE(vp::shell::names::is_known("window|fly"));
  EXPECT_FALSE(vp::shell::names::is_known("read_text"));
  EXPECT_FALSE(vp::shell::names::is_known("|"));
  for (const auto& f : vp::shell::names::facilities()) {
    for (const auto d : f.default_set) {
      EXPECT_TRUE(vp::shell::names::is_known(std::string(f.name) + "|" + std::string(d))) << d;
    }
  }
}

}  // namespace
