// The file service's commands: read the named arguments (or the raw body and headers), run the body and
// answer its value or its error text.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "vp/fsops/recovery.hpp"
#include "vp/fsops/settings.hpp"
#include "vp/fsops/workspace_files.hpp"
#include "vp/main/coded_text.hpp"
#include "vp/main/command_args.hpp"
#include "vp/main/command_handlers.hpp"
#include "vp/shell/args.hpp"
#include "vp/shell/reply.hpp"

namespace vp::main::handlers {
namespace {

using shell::Json;

// The settings folder's location, shared by every command for the life of the process.
fsops::RememberedFolder& remembered_settings_folder() {
  static fsops::RememberedFolder remembered;
  return remembered;
}

fsops::SettingsSource settings_of(const shell::AppHandle& app) {
  return {[app] { return app->app_data_dir(); }, &remembered_settings_folder()};
}

using shell::reply::answer;
using shell::reply::answer_null;
using shell::reply::fail;
using shell::reply::text_args;

Json optional_text(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

// The body first, then the headers.
fsops::CodedResult<void> write_bytes_from(shell::InvokeRequest& request) {
  auto body = binary_body(request);
  if (!body) return std::unexpected(body.error());
  auto root = encoded_header(request.headers, "x-root");
  if (!root) return std::unexpected(root.error());
  auto rel = encoded_header(request.headers, "x-rel");
  if (!rel) return std::unexpected(rel.error());
  return fsops::write_bytes(*root, *rel, header_write_mode(request.headers), *body);
}

}  // namespace

void app_info(const shell::AppHandle& app, shell::InvokeRequest& request) {
  answer(request, with_coded_text(fsops::app_info(settings_of(app), app->context().config.version)),
         [](const fsops::AppInfo& info) { return to_json(info); });
}

void load_app_config(const shell::AppHandle& app, shell::InvokeRequest& request) {
  answer(request, with_coded_text(fsops::load_app_config(settings_of(app))), optional_text);
}

void save_app_config(const shell::AppHandle& app, shell::InvokeRequest& request) {
  auto args = text_args<1>(request, {"content"});
  if (!args) return;
  answer_null(request, with_coded_text(fsops::save_app_config(settings_of(app), (*args)[0])));
}

void read_text(const shell::AppHandle&, shell::InvokeRequest& request) {
  auto args = text_args<2>(request, {"root", "rel"});
  if (!args) return;
  answer(request, with_coded_text(fsops::read_text((*args)[0], (*args)[1])),
         [](const fsops::ReadTextResult& result) { return to_json(result); });
}

void file_stamp(const shell::AppHandle&, shell::InvokeRequest& request) {
  auto args = text_args<2>(request, {"root", "rel"});
  if (!args) return;
  answer(request, with_coded_text(fsops::file_stamp((*args)[0], (*args)[1])),
         [](const std::optional<fsops::FileStamp>& stamp) { return stamp ? to_json(*stamp) : Json(nullptr); });
}

void write_text_guarded(const shell::AppHandle& app, shell::InvokeRequest& request) {
  auto args = text_args<4>(request, {"root", "rel", "content", "mode"});
  if (!args) return;
  auto expected_hash = shell::arg_optional_string(request, "expectedHash");
  if (!expected_hash) return fail(request, std::move(expected_hash.error()));
  const auto& [root, rel, content, mode] = *args;
  std::optional<std::string_view> hash;
  if (*expected_hash) hash = **expected_hash;
  answer(request,
         with_coded_text(fsops::write_text_guarded(settings_of(app), root, rel, content, text_write_mode(mode), hash)),
         [](const fsops::FileStamp& stamp) { return to_json(stamp); });
}

void read_bytes(const shell::AppHandle&, shell::InvokeRequest& request) {
  auto args = text_args<2>(request, {"root", "rel"});
  if (!args) return;
  answer(request, with_coded_text(fsops::read_bytes((*args)[0], (*args)[1])),
         [](shell::Bytes bytes) { return shell::Reply(std::move(bytes)); });
}

void write_bytes(const shell::AppHandle&, shell::InvokeRequest& request) {
  answer_null(request, with_coded_text(write_bytes_from(request)));
}

void write_recovery(const shell::AppHandle& app, shell::InvokeRequest& request) {
  auto args = text_args<2>(request, {"name", "content"});
  if (!args) return;
  answer(request, with_coded_text(fsops::write_recovery(settings_of(app), (*args)[0], (*args)[1])),
         [](const std::string& path) { return Json(path); });
}

void read_recovery(const shell::AppHandle& app, shell::InvokeRequest& request) {
  auto args = text_args<1>(request, {"name"});
  if (!args) return;
  answer(request, with_coded_text(fsops::read_recovery(settings_of(app), (*args)[0])), optional_text);
}

void delete_recovery(const shell::AppHandle& app, shell::InvokeRequest& request) {
  auto args = text_args<1>(request, {"name"});
  if (!args) return;
  answer_null(request, with_coded_text(fsops::delete_recovery(settings_of(app), (*args)[0])));
}

void list_recovery(const shell::AppHandle& app, shell::InvokeRequest& request) {
  answer(request, with_coded_text(fsops::list_recovery(settings_of(app))), [](const std::vector<std::string>& names) {
    Json out = Json::array();
    for (const auto& name : names) out.push_back(name);
    return out;
  });
}

}  // namespace vp::main::handlers
