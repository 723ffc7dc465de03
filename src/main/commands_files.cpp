// The file service's commands: read the named arguments (or the raw body and headers), run the body and
// answer its value or its error text.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "vp/fsops/recovery.hpp"
#include "vp/fsops/settings.hpp"
#include "vp/fsops/workspace_files.hpp"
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

// The settings folder's location, shared by every command for the life of the process.
fsops::RememberedFolder& remembered_settings_folder() {
  // Built on the first call; the language guarantees a single construction even when spawned
  // command tasks reach it at once.
  static fsops::RememberedFolder remembered;
  return remembered;
}

fsops::SettingsSource settings_of(const shell::AppHandle& app) {
  // The handle is copied into the lambda, so the data directory is looked up only when the
  // settings code calls it, not here.
  return {[app] { return app->app_data_dir(); }, &remembered_settings_folder()};
}

// An empty optional becomes JSON null, so absence stays distinct from an empty string.
Json optional_text(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

// The body first, then the headers.
fsops::CodedResult<void> write_bytes_from(shell::InvokeRequest& request) {
  // If both the body and a header are bad, the body's error is the one the page gets.
  auto body = binary_body(request);
  if (!body) return std::unexpected(body.error());
  auto root = encoded_header(request.headers, "x-root");
  if (!root) return std::unexpected(root.error());
  auto rel = encoded_header(request.headers, "x-rel");
  if (!rel) return std::unexpected(rel.error());
  // x-mode is read without failing: absent, malformed or anything but "replace" all mean no
  // overwrite.
  return fsops::write_bytes(*root, *rel, header_write_mode(request.headers), *body);
}

void app_info(const shell::AppHandle& app, shell::InvokeRequest& request) {
  // Also passes the version from the host configuration held in the app's context.
  answer(request, with_coded_text(fsops::app_info(settings_of(app), app->context().config.version)));
}

void load_app_config(const shell::AppHandle& app, shell::InvokeRequest& request) {
  answer(request, with_coded_text(fsops::load_app_config(settings_of(app))), optional_text);
}

struct ContentArgs {
  std::string content;
  // Each arg_field pairs a JSON argument name with the member it fills; here that is only
  // "content".
  static constexpr std::tuple kFields{arg_field("content", &ContentArgs::content)};
};

void save_app_config(const shell::AppHandle& app, shell::InvokeRequest& request, const ContentArgs& args) {
  answer_null(request, with_coded_text(fsops::save_app_config(settings_of(app), args.content)));
}

void read_text(const shell::AppHandle&, shell::InvokeRequest& request, const RootRel& args) {
  answer(request, with_coded_text(fsops::read_text(args.root, args.rel)));
}

// An absent stamp is sent as JSON null rather than as an error.
void file_stamp(const shell::AppHandle&, shell::InvokeRequest& request, const RootRel& args) {
  answer(request, with_coded_text(fsops::file_stamp(args.root, args.rel)),
         [](const std::optional<fsops::FileStamp>& stamp) { return stamp ? Json(*stamp) : Json(nullptr); });
}

struct GuardedWriteArgs {
  std::string root;
  std::string rel;
  std::string content;
  std::string mode;
  // expectedHash may be missing; the member then stays empty and no hash reaches
  // write_text_guarded.
  std::optional<std::string> expected_hash;
  static constexpr std::tuple kFields{
      arg_field("root", &GuardedWriteArgs::root), arg_field("rel", &GuardedWriteArgs::rel),
      arg_field("content", &GuardedWriteArgs::content), arg_field("mode", &GuardedWriteArgs::mode),
      arg_field("expectedHash", &GuardedWriteArgs::expected_hash)};
};

void write_text_guarded(const shell::AppHandle& app, shell::InvokeRequest& request, const GuardedWriteArgs& args) {
  // The view points into args, which lives through the call below.
  std::optional<std::string_view> hash;
  if (args.expected_hash) hash = *args.expected_hash;
  // Mode "create" forbids overwriting; any other string, empty or misspelled included, allows it.
  answer(request, with_coded_text(fsops::write_text_guarded(settings_of(app), args.root, args.rel, args.content,
                                                            text_write_mode(args.mode), hash)));
}

void read_bytes(const shell::AppHandle&, shell::InvokeRequest& request, const RootRel& args) {
  // The bytes are moved into a binary reply instead of being encoded as JSON.
  answer(request, with_coded_text(fsops::read_bytes(args.root, args.rel)),
         [](shell::Bytes bytes) { return shell::Reply(std::move(bytes)); });
}

// No parsed arguments: the raw body and the x-root, x-rel and x-mode headers carry everything.
void write_bytes(const shell::AppHandle&, shell::InvokeRequest& request) {
  answer_null(request, with_coded_text(write_bytes_from(request)));
}

struct RecoveryWriteArgs {
  std::string name;
  std::string content;
  static constexpr std::tuple kFields{arg_field("name", &RecoveryWriteArgs::name),
                                      arg_field("content", &RecoveryWriteArgs::content)};
};

void write_recovery(const shell::AppHandle& app, shell::InvokeRequest& request, const RecoveryWriteArgs& args) {
  // On success the path string from write_recovery is sent back as JSON.
  answer(request, with_coded_text(fsops::write_recovery(settings_of(app), args.name, args.content)),
         [](const std::string& path) { return Json(path); });
}

struct RecoveryNameArgs {
  std::string name;
  static constexpr std::tuple kFields{arg_field("name", &RecoveryNameArgs::name)};
};

void read_recovery(const shell::AppHandle& app, shell::InvokeRequest& request, const RecoveryNameArgs& args) {
  // An empty optional from read_recovery is sent as JSON null.
  answer(request, with_coded_text(fsops::read_recovery(settings_of(app), args.name)), optional_text);
}

void delete_recovery(const shell::AppHandle& app, shell::InvokeRequest& request, const RecoveryNameArgs& args) {
  answer_null(request, with_coded_text(fsops::delete_recovery(settings_of(app), args.name)));
}

void list_recovery(const shell::AppHandle& app, shell::InvokeRequest& request) {
  answer(request, with_coded_text(fsops::list_recovery(settings_of(app))));
}

// Names must match exactly what the page sends; because find_command takes the first match in the
// joined table, a name repeated in an earlier table would hide the entry here.
constexpr std::array kCommands{
    command<app_info>("app_info"),
    command<load_app_config>("load_app_config"),
    command<save_app_config>("save_app_config"),
    command<read_text>("read_text"),
    command<file_stamp>("file_stamp"),
    command<write_text_guarded>("write_text_guarded"),
    command<read_bytes>("read_bytes"),
    command<write_bytes>("write_bytes"),
    command<write_recovery>("write_recovery"),
    command<read_recovery>("read_recovery"),
    command<delete_recovery>("delete_recovery"),
    command<list_recovery>("list_recovery"),
};

}  // namespace

// A view of the static array, valid for the whole run.
std::span<const CommandEntry> file_commands() { return kCommands; }

}  // namespace vp::main
