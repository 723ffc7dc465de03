/*
 * Answers the "path" facility's commands by reading their arguments and passing them to the paths
 * helpers, with the lookup of known folders supplied by whoever creates the facility. handle runs
 * the command and sends its reply through the request's responder. Argument errors and lookup
 * failures become error replies.
 */
#include "vp/shell/path_facility.hpp"

#include <array>
#include <filesystem>
#include <utility>

#include "vp/shell/args.hpp"
#include "vp/shell/paths.hpp"
#include "vp/shell/router.hpp"

namespace vp::shell {
namespace {

class PathFacility final : public Facility {
 public:
  explicit PathFacility(FolderLookup known_folder) : known_folder_(std::move(known_folder)) {}

  std::string_view name() const override { return "path"; }

  void handle(const AppHandle& app, std::string_view command, InvokeRequest request) override {
    request.responder.respond(run(*app, command, request));
  }

 private:
  Reply run(const App& app, std::string_view command, const InvokeRequest& request) const {
    if (command == "join" || command == "resolve") {
      auto pieces = arg_string_list(request, "paths");
      if (!pieces) return reply_error(pieces.error());
      if (command == "join") return Json(paths::join(*pieces));
      std::error_code ec;
      // resolve starts from the process's current folder at the time of the call, and fails when
      // that folder cannot be read.
      const auto cwd = std::filesystem::current_path(ec);
      if (ec) return reply_error("the current folder is unknown: " + ec.message());
      return Json(paths::resolve(cwd.string(), *pieces));
    }
    if (command == "resolve_directory") {
      auto directory = arg_string(request, "directory");
      if (!directory) return reply_error(directory.error());
      auto below = arg_optional_string(request, "path");
      if (!below) return reply_error(below.error());
      // The lookup receives the directory name and the app identifier; its error text is reported
      // as an invalid "directory" argument.
      auto folder = known_folder_(*directory, app.context().config.identifier);
      if (!folder) return reply_error(invalid_args_text(request.name, "directory", folder.error()));
      // With no "path", an empty second piece is joined onto the folder.
      const std::array<std::string, 2> pieces{folder->string(), below->value_or("")};
      return Json(paths::join(pieces));
    }
    // Every other command needs "path", so an unknown command sent without it reports the missing
    // key instead of being unhandled.
    auto path = arg_string(request, "path");
    if (!path) return reply_error(path.error());
    if (command == "normalize") return Json(paths::normalize(*path));
    if (command == "dirname") return Json(paths::dirname(*path));
    if (command == "extname") return Json(paths::extname(*path));
    if (command == "is_absolute") return Json(paths::is_absolute(*path));
    if (command == "basename") {
      auto suffix = arg_optional_string(request, "ext");
      if (!suffix) return reply_error(suffix.error());
      // Without "ext" an empty suffix is passed.
      return Json(paths::basename(*path, suffix->value_or("")));
    }
    return reply_error(unhandled_text(request.name));
  }

  FolderLookup known_folder_;
};

}  // namespace

std::unique_ptr<Facility> make_path_facility(FolderLookup known_folder) {
  return std::make_unique<PathFacility>(std::move(known_folder));
}

}  // namespace vp::shell
