// The file service's folder, inspection, copy and external-file commands: read the named arguments (or
// the raw body and headers), run the body and answer its value or its error text.
#include "vp/fsops/copy.hpp"
#include "vp/fsops/external.hpp"
#include "vp/fsops/folders.hpp"
#include "vp/fsops/inspect.hpp"
#include "vp/main/coded_text.hpp"
#include "vp/main/command_args.hpp"
#include "vp/main/command_handlers.hpp"
#include "vp/shell/reply.hpp"

namespace vp::main::handlers {

using shell::Json;
using shell::reply::answer;
using shell::reply::answer_null;
using shell::reply::text_args;

namespace {

// The body first, then the header.
fsops::CodedResult<void> write_external_from(shell::InvokeRequest& request) {
  auto body = binary_body(request);
  if (!body) return std::unexpected(body.error());
  auto path = encoded_header(request.headers, "x-path");
  if (!path) return std::unexpected(path.error());
  return fsops::write_external(*path, *body);
}

}  // namespace

void inspect_workspace(const shell::AppHandle&, shell::InvokeRequest& request) {
  auto args = text_args<1>(request, {"root"});
  if (!args) return;
  request.responder.respond(fsops::to_json(fsops::inspect_workspace((*args)[0])));
}

void path_exists(const shell::AppHandle&, shell::InvokeRequest& request) {
  auto args = text_args<2>(request, {"root", "rel"});
  if (!args) return;
  answer(request, with_coded_text(fsops::path_exists((*args)[0], (*args)[1])),
         [](bool exists) { return Json(exists); });
}

void ensure_dir(const shell::AppHandle&, shell::InvokeRequest& request) {
  auto args = text_args<2>(request, {"root", "rel"});
  if (!args) return;
  answer_null(request, with_coded_text(fsops::ensure_dir((*args)[0], (*args)[1])));
}

void list_dir(const shell::AppHandle&, shell::InvokeRequest& request) {
  auto args = text_args<2>(request, {"root", "rel"});
  if (!args) return;
  answer(request, with_coded_text(fsops::list_dir((*args)[0], (*args)[1])),
         [](const std::vector<fsops::DirEntry>& entries) { return fsops::to_json(entries); });
}

void rename_file(const shell::AppHandle&, shell::InvokeRequest& request) {
  auto args = text_args<3>(request, {"root", "from", "to"});
  if (!args) return;
  answer_null(request, with_coded_text(fsops::rename_file((*args)[0], (*args)[1], (*args)[2])));
}

void remove_file(const shell::AppHandle&, shell::InvokeRequest& request) {
  auto args = text_args<2>(request, {"root", "rel"});
  if (!args) return;
  answer_null(request, with_coded_text(fsops::remove_file((*args)[0], (*args)[1])));
}

void remove_empty_dir(const shell::AppHandle&, shell::InvokeRequest& request) {
  auto args = text_args<2>(request, {"root", "rel"});
  if (!args) return;
  answer_null(request, with_coded_text(fsops::remove_empty_dir((*args)[0], (*args)[1])));
}

void copy_workspace(const shell::AppHandle&, shell::InvokeRequest& request) {
  auto args = text_args<2>(request, {"src", "dst"});
  if (!args) return;
  answer(request, with_coded_text(fsops::copy_workspace((*args)[0], (*args)[1])),
         [](const fsops::CopyResult& result) { return fsops::to_json(result); });
}

void read_external(const shell::AppHandle&, shell::InvokeRequest& request) {
  auto args = text_args<1>(request, {"path"});
  if (!args) return;
  answer(request, with_coded_text(fsops::read_external((*args)[0])),
         [](shell::Bytes bytes) { return shell::Reply(std::move(bytes)); });
}

void write_external(const shell::AppHandle&, shell::InvokeRequest& request) {
  answer_null(request, with_coded_text(write_external_from(request)));
}

void open_folder(const shell::AppHandle&, shell::InvokeRequest& request) {
  auto args = text_args<1>(request, {"path"});
  if (!args) return;
  answer_null(request, with_coded_text(fsops::open_folder((*args)[0])));
}

void reveal_file(const shell::AppHandle&, shell::InvokeRequest& request) {
  auto args = text_args<2>(request, {"root", "rel"});
  if (!args) return;
  answer_null(request, with_coded_text(fsops::reveal_file((*args)[0], (*args)[1])));
}

}  // namespace vp::main::handlers
