/*
 * Provides POSIX-style path operations on strings, a known-folder lookup, and the "path" facility
 * that serves them as commands. Each command reads its arguments from the request and replies with
 * the result or an error text. join and resolve both end in normalize, so their results carry no
 * empty or "." pieces and no ".." that can be cancelled.
 */
#include "vp/shell/paths.hpp"

#include <glib.h>

#include <array>
#include <utility>
#include <vector>

#include "vp/os/process.hpp"
#include "vp/shell/args.hpp"
#include "vp/shell/router.hpp"

namespace vp::shell::paths {
namespace {

// Keeps a lone "/" so the root is not stripped to nothing; "a//" becomes "a".
std::string_view strip_trailing_separators(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  return path;
}

}  // namespace

bool is_absolute(std::string_view path) { return !path.empty() && path.front() == '/'; }

std::string normalize(std::string_view path) {
  if (path.empty()) return ".";
  const bool absolute = is_absolute(path);
  const bool trailing = path.back() == '/';
  std::vector<std::string_view> kept;
  std::size_t start = 0;
  // The <= reads the piece after the last slash too; for "a/" that last piece is empty and is
  // skipped.
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view piece = path.substr(start, end - start);
    start = end + 1;
    if (piece.empty() || piece == ".") continue;
    // A ".." cancels the piece before it. At the root of an absolute path it is dropped, so "/.."
    // gives "/". A relative path keeps it: "../a/../.." gives "../..".
    if (piece == "..") {
      if (!kept.empty() && kept.back() != "..") {
        kept.pop_back();
      } else if (!absolute) {
        kept.push_back(piece);  // a relative path may climb above where it starts
      }
      continue;
    }
    kept.push_back(piece);
  }
  std::string out = absolute ? "/" : "";
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (i != 0) out += '/';
    out += kept[i];
  }
  // A relative path that cancels out, like "a/..", becomes ".".
  if (out.empty()) out = ".";
  // A trailing slash is kept, so "a/b/" stays "a/b/", but the root "/" is not doubled.
  if (trailing && out != "/") out += '/';
  return out;
}

std::string join(std::span<const std::string> pieces) {
  std::string joined;
  for (const auto& piece : pieces) {
    // Empty pieces add no slash. A later absolute piece does not restart the path: "a" and "/b"
    // give "a//b", which normalizes to "a/b".
    if (piece.empty()) continue;
    if (!joined.empty()) joined += '/';
    joined += piece;
  }
  return normalize(joined);
}

std::string dirname(std::string_view path) {
  if (path.empty()) return ".";
  path = strip_trailing_separators(path);
  const auto slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  // Strips the slashes before the last piece, so "a//b" gives "a"; "/a" and "/" leave an empty
  // parent, which stands for the root.
  std::string_view parent = strip_trailing_separators(path.substr(0, slash));
  if (parent.empty()) return "/";
  return std::string(parent);
}

std::string basename(std::string_view path, std::string_view suffix) {
  path = strip_trailing_separators(path);
  // The root has no base name.
  if (path == "/") return "";
  const auto slash = path.rfind('/');
  std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // The suffix is removed only when something is left: "a.txt" with ".txt" gives "a", but ".txt"
  // with ".txt" stays ".txt".
  if (!suffix.empty() && base.size() > suffix.size() && base.ends_with(suffix)) base.remove_suffix(suffix.size());
  return std::string(base);
}

std::string extname(std::string_view path) {
  const std::string base = basename(path);
  const auto dot = base.rfind('.');
  // A leading dot names a hidden file, not an extension.
  if (dot == std::string::npos || dot == 0) return "";
  // Only the last dot counts: "a.tar.gz" gives ".gz", and "a." gives ".".
  return base.substr(dot);
}

std::string resolve(std::string_view base, std::span<const std::string> pieces) {
  std::vector<std::string> used;
  bool absolute = false;
  // Walks back from the last piece and stops after the rightmost absolute one, which drops every
  // piece before it. For example, base /w with a, /b, c gives /b/c.
  for (auto it = pieces.rbegin(); it != pieces.rend() && !absolute; ++it) {
    if (it->empty()) continue;
    used.insert(used.begin(), *it);
    absolute = is_absolute(*it);
  }
  // base is put in front only when no piece is absolute, so base /w with a, b gives /w/a/b.
  if (!absolute) used.insert(used.begin(), std::string(base));
  // Unlike join, the result loses a trailing slash: base /w with "a/" gives "/w/a".
  return std::string(strip_trailing_separators(join(used)));
}

// Answers the same as known_folder in known_folders.cpp, case for case.
std::expected<std::filesystem::path, std::string> known_folder(std::string_view name, std::string_view identifier) {
  const std::filesystem::path id{std::string(identifier)};
  const char* found = nullptr;
  std::filesystem::path below;
  struct Special {
    std::string_view name;
    GUserDirectory directory;
  };
  static constexpr std::array kSpecial{
      Special{"audio", G_USER_DIRECTORY_MUSIC},        Special{"desktop", G_USER_DIRECTORY_DESKTOP},
      Special{"document", G_USER_DIRECTORY_DOCUMENTS}, Special{"download", G_USER_DIRECTORY_DOWNLOAD},
      Special{"picture", G_USER_DIRECTORY_PICTURES},   Special{"public", G_USER_DIRECTORY_PUBLIC_SHARE},
      Special{"template", G_USER_DIRECTORY_TEMPLATES}, Special{"video", G_USER_DIRECTORY_VIDEOS},
  };
  if (name == "home") {
    found = g_get_home_dir();
  } else if (name == "cache" || name == "appCache") {
    found = g_get_user_cache_dir();
    if (name == "appCache") below = id;
  } else if (name == "config" || name == "appConfig") {
    found = g_get_user_config_dir();
    if (name == "appConfig") below = id;
  } else if (name == "data" || name == "localData" || name == "appData" || name == "appLocalData" || name == "appLog") {
    // The same folder the application keeps its own data in.
    auto data = os::user_data_dir();
    if (!data) return std::unexpected("the folder " + std::string(name) + " is not defined on this system");
    if (name.starts_with("app")) *data /= id;
    if (name == "appLog") *data /= "logs";
    return *data;
  } else if (name == "temp") {
    found = g_get_tmp_dir();
  } else if (name == "runtime") {
    found = g_get_user_runtime_dir();
  } else {
    bool special = false;
    for (const auto& s : kSpecial) {
      if (s.name != name) continue;
      special = true;
      found = g_get_user_special_dir(s.directory);
    }
    if (!special) return std::unexpected("unknown folder " + std::string(name));
  }
  if (found == nullptr || *found == '\0') {
    return std::unexpected("the folder " + std::string(name) + " is not defined on this system");
  }
  std::filesystem::path folder(found);
  if (!below.empty()) folder /= below;
  return folder;
}

}  // namespace vp::shell::paths

namespace vp::shell {
namespace {

// Every reply, errors included, goes back through the request's responder.
class PathFacility final : public Facility {
 public:
  std::string_view name() const override { return "path"; }

  void handle(const AppHandle& app, std::string_view command, InvokeRequest request) override {
    request.responder.respond(run(*app, command, request));
  }

 private:
  // join and resolve read the list "paths"; resolve_directory reads "directory" and an optional
  // "path"; the other commands read "path", and basename also reads an optional "ext". A command
  // not matched here gets the unhandled-command error.
  static Reply run(const App& app, std::string_view command, const InvokeRequest& request) {
    if (command == "join" || command == "resolve") {
      auto pieces = arg_string_list(request, "paths");
      if (!pieces) return reply_error(pieces.error());
      if (command == "join") return Json(paths::join(*pieces));
      std::error_code ec;
      // resolve is based on the process's current folder, read afresh on each call.
      const auto cwd = std::filesystem::current_path(ec);
      if (ec) return reply_error("the current folder is unknown: " + ec.message());
      return Json(paths::resolve(cwd.string(), *pieces));
    }
    if (command == "resolve_directory") {
      auto directory = arg_string(request, "directory");
      if (!directory) return reply_error(directory.error());
      auto below = arg_optional_string(request, "path");
      if (!below) return reply_error(below.error());
      auto folder = paths::known_folder(*directory, app.context().config.identifier);
      // An unknown or undefined folder is reported as an invalid "directory" argument.
      if (!folder) return reply_error(invalid_args_text(request.name, "directory", folder.error()));
      // A missing "path" counts as empty, which join skips, so the folder alone comes back
      // normalized.
      const std::array<std::string, 2> pieces{folder->string(), below->value_or("")};
      return Json(paths::join(pieces));
    }
    auto path = arg_string(request, "path");
    if (!path) return reply_error(path.error());
    if (command == "normalize") return Json(paths::normalize(*path));
    if (command == "dirname") return Json(paths::dirname(*path));
    if (command == "extname") return Json(paths::extname(*path));
    if (command == "is_absolute") return Json(paths::is_absolute(*path));
    if (command == "basename") {
      auto suffix = arg_optional_string(request, "ext");
      if (!suffix) return reply_error(suffix.error());
      return Json(paths::basename(*path, suffix->value_or("")));
    }
    return reply_error(unhandled_text(request.name));
  }
};

}  // namespace

std::unique_ptr<Facility> make_path_facility() { return std::make_unique<PathFacility>(); }

}  // namespace vp::shell
