// The file service's folder, inspection, copy and external-file commands: read the named arguments (or
// the raw body and headers), run the body and answer its value or its error text.
#include <array>
#include <string>
#include <tuple>

#include "vp/fsops/copy.hpp"
#include "vp/fsops/external.hpp"
#include "vp/fsops/folders.hpp"
#include "vp/fsops/inspect.hpp"
#include "vp/main/coded_text.hpp"
#include "vp/main/command_args.hpp"
#include "vp/main/command_handlers.hpp"
#include "vp/shell/args.hpp"
#include "vp/shell/reply.hpp"

namespace vp::main {
namespace {

using shell::arg_field;
using shell::Json;
using shell::reply::answer;
using shell::reply::answer_null;

// The body first, then the header.
fsops::CodedResult<void> write_external_from(shell::InvokeRequest& request) {
  // If both the body and x-path are bad, the body's error is the one returned.
  auto body = binary_body(request);
  if (!body) return std::unexpected(body.error());
  // Only x-path is read: no root and no x-mode, so write_external gets neither a root nor an
  // overwrite rule from here.
  auto path = encoded_header(request.headers, "x-path");
  if (!path) return std::unexpected(path.error());
  return fsops::write_external(*path, *body);
}

// Each argument struct lists its JSON names in kFields; RootArgs takes only "root" and PathArgs
// only "path".
struct RootArgs {
  std::string root;
  static constexpr std::tuple kFields{arg_field("root", &RootArgs::root)};
};

struct PathArgs {
  std::string path;
  static constexpr std::tuple kFields{arg_field("path", &PathArgs::path)};
};

void inspect_workspace(const shell::AppHandle&, shell::InvokeRequest& request, const RootArgs& args) {
  // inspect_workspace's result goes straight into JSON and is sent through respond, so this
  // command has no error branch.
  request.responder.respond(Json(fsops::inspect_workspace(args.root)));
}

void path_exists(const shell::AppHandle&, shell::InvokeRequest& request, const RootRel& args) {
  // Unlike inspect_workspace, this check can fail and so goes through with_coded_text.
  answer(request, with_coded_text(fsops::path_exists(args.root, args.rel)));
}

void ensure_dir(const shell::AppHandle&, shell::InvokeRequest& request, const RootRel& args) {
  answer_null(request, with_coded_text(fsops::ensure_dir(args.root, args.rel)));
}

void list_dir(const shell::AppHandle&, shell::InvokeRequest& request, const RootRel& args) {
  answer(request, with_coded_text(fsops::list_dir(args.root, args.rel)));
}

struct RenameArgs {
  std::string root;
  std::string from;
  std::string to;
  // One root serves both names, passed to rename_file in the order root, from, to.
  static constexpr std::tuple kFields{arg_field("root", &RenameArgs::root), arg_field("from", &RenameArgs::from),
                                      arg_field("to", &RenameArgs::to)};
};

void rename_file(const shell::AppHandle&, shell::InvokeRequest& request, const RenameArgs& args) {
  answer_null(request, with_coded_text(fsops::rename_file(args.root, args.from, args.to)));
}

void remove_file(const shell::AppHandle&, shell::InvokeRequest& request, const RootRel& args) {
  answer_null(request, with_coded_text(fsops::remove_file(args.root, args.rel)));
}

void remove_empty_dir(const shell::AppHandle&, shell::InvokeRequest& request, const RootRel& args) {
  answer_null(request, with_coded_text(fsops::remove_empty_dir(args.root, args.rel)));
}

struct CopyArgs {
  std::string src;
  std::string dst;
  // No root here: src and dst go to copy_workspace as given.
  static constexpr std::tuple kFields{arg_field("src", &CopyArgs::src), arg_field("dst", &CopyArgs::dst)};
};

void copy_workspace(const shell::AppHandle&, shell::InvokeRequest& request, const CopyArgs& args) {
  answer(request, with_coded_text(fsops::copy_workspace(args.src, args.dst)));
}

void read_external(const shell::AppHandle&, shell::InvokeRequest& request, const PathArgs& args) {
  // The bytes go back as a binary reply, not as JSON.
  answer(request, with_coded_text(fsops::read_external(args.path)),
         [](shell::Bytes bytes) { return shell::Reply(std::move(bytes)); });
}

// No parsed arguments: the raw body and the x-path header carry everything.
void write_external(const shell::AppHandle&, shell::InvokeRequest& request) {
  answer_null(request, with_coded_text(write_external_from(request)));
}

void open_folder(const shell::AppHandle&, shell::InvokeRequest& request, const PathArgs& args) {
  // Takes one path, unlike reveal_file below, which takes a root and a rel.
  answer_null(request, with_coded_text(fsops::open_folder(args.path)));
}

void reveal_file(const shell::AppHandle&, shell::InvokeRequest& request, const RootRel& args) {
  answer_null(request, with_coded_text(fsops::reveal_file(args.root, args.rel)));
}

// This table is joined after the startup, update and file tables, so a name here that also appears
// in one of those is never reached by find_command.
constexpr std::array kCommands{
    command<inspect_workspace>("inspect_workspace"),
    command<path_exists>("path_exists"),
    command<ensure_dir>("ensure_dir"),
    command<list_dir>("list_dir"),
    command<rename_file>("rename_file"),
    command<remove_file>("remove_file"),
    command<remove_empty_dir>("remove_empty_dir"),
    command<copy_workspace>("copy_workspace"),
    command<read_external>("read_external"),
    command<write_external>("write_external"),
    command<open_folder>("open_folder"),
    command<reveal_file>("reveal_file"),
};

}  // namespace

// A view of the static array, valid for the whole run.
std::span<const CommandEntry> folder_commands() { return kCommands; }

}  // namespace vp::main
