#include "vp/shell/acl.hpp"

#include <cstddef>

namespace vp::shell {
namespace {

// Length of the set starting at pattern[i] == '[' (through its closing ']'), or 0 when it never closes,
// in which case the '[' is an ordinary character.
std::size_t set_length(std::string_view pattern, std::size_t i) {
  std::size_t j = i + 1;
  if (j < pattern.size() && (pattern[j] == '!' || pattern[j] == '^')) ++j;
  if (j < pattern.size() && pattern[j] == ']') ++j;  // a leading ']' is a member
  while (j < pattern.size() && pattern[j] != ']') ++j;
  return j < pattern.size() ? j - i + 1 : 0;
}

bool set_matches(std::string_view set, char c) {
  // set is "[...]" including both brackets
  std::size_t j = 1;
  bool negated = false;
  if (set[j] == '!' || set[j] == '^') {
    negated = true;
    ++j;
  }
  bool found = false;
  const std::size_t end = set.size() - 1;
  bool first = true;
  while (j < end) {
    const char lo = set[j];
    if (!(first && lo == ']') && j + 2 < end && set[j + 1] == '-') {
      if (lo <= c && c <= set[j + 2]) found = true;
      j += 3;
    } else {
      if (lo == c) found = true;
      ++j;
    }
    first = false;
  }
  return found != negated;
}

// Matches one pattern element (not '*') at pattern[p] against c; sets len to the element's length.
bool element_matches(std::string_view pattern, std::size_t p, char c, std::size_t& len) {
  if (pattern[p] == '?') {
    len = 1;
    return true;
  }
  if (pattern[p] == '[') {
    if (const auto n = set_length(pattern, p); n != 0) {
      len = n;
      return set_matches(pattern.substr(p, n), c);
    }
  }
  len = 1;
  return pattern[p] == c;
}

bool grant_fits(const Grant& grant, const CallSite& site) {
  if (grant.origin != site.origin) return false;
  for (const auto& pattern : grant.windows) {
    if (glob_match(pattern, site.window_label)) return true;
  }
  for (const auto& pattern : grant.webviews) {
    if (glob_match(pattern, site.webview_label)) return true;
  }
  return false;
}

bool any_fits(const std::map<std::string, std::vector<Grant>, std::less<>>& grants, std::string_view name,
              const CallSite& site) {
  const auto it = grants.find(name);
  if (it == grants.end()) return false;
  for (const auto& grant : it->second) {
    if (grant_fits(grant, site)) return true;
  }
  return false;
}

}  // namespace

bool glob_match(std::string_view pattern, std::string_view text) {
  std::size_t p = 0, t = 0;
  // Where to resume after the last '*': the pattern just past it and the text it has swallowed up to.
  std::size_t star_p = std::string_view::npos, star_t = 0;
  while (t < text.size()) {
    std::size_t len = 0;
    if (p < pattern.size() && pattern[p] == '*') {
      star_p = ++p;
      star_t = t;
    } else if (p < pattern.size() && element_matches(pattern, p, text[t], len)) {
      p += len;
      ++t;
    } else if (star_p != std::string_view::npos) {
      p = star_p;
      t = ++star_t;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::string not_allowed_text(std::string_view full_name) {
  return "Command " + std::string(full_name) + " not allowed by ACL";
}

std::expected<void, std::string> check_permission(const PermissionTable& table, std::string_view full_name,
                                                  const CallSite& site) {
  if (any_fits(table.denied, full_name, site) || !any_fits(table.allowed, full_name, site)) {
    return std::unexpected(not_allowed_text(full_name));
  }
  return {};
}

}  // namespace vp::shell
