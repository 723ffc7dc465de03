/*
 * Assembles and runs the native host. start_host registers the dialog, update, process and
 * resource facilities, the setup hook and the command dispatcher, all sharing one Startup. The
 * handshake's handler sets that Startup and the watchdog reads it. Next it builds the host context
 * on a named thread with an 8 MiB stack and waits for that thread. Only then is the application
 * built, and the exit code of its event loop ends the process. setup_app starts the watchdog
 * detached, and the watchdog keeps its own copies of the app handle and of the Startup pointer.
 */
#include "vp/main/start_host.hpp"

#include <cstddef>
#include <memory>
#include <optional>
#include <utility>

#include "vp/main/dispatch.hpp"
#include "vp/main/host_config.hpp"
#include "vp/main/page_assets.hpp"
#include "vp/main/watchdog.hpp"
#include "vp/os/process.hpp"
#include "vp/os/thread.hpp"
#include "vp/shell/builder.hpp"
#include "vp/shell/dialog.hpp"
#include "vp/shell/png_decode.hpp"
#include "vp/shell/process.hpp"
#include "vp/shell/process_facility.hpp"
#include "vp/update/facility.hpp"

namespace vp::main {
namespace {

constexpr std::size_t kContextThreadStack = 8 * 1024 * 1024;
constexpr const char* kContextThreadName = "vp-host-config";

}  // namespace

shell::Context context_thread_body() { return build_host_context(page_asset_server(), shell::decode_png); }

// The lambda captures the shared pointer, so Startup stays alive for the watchdog even after the
// builder's copies are gone.
std::expected<void, std::string> setup_app(const shell::AppHandle& app, std::shared_ptr<const Startup> startup) {
  // A thread without a name of its own.
  if (!os::start_detached({}, [app, startup = std::move(startup)] { startup_watchdog(app, *startup); }))
    shell::fatal("failed to spawn thread");
  return {};
}

void start_host() {
  os::reap_inherited_children();
  // Set by the page's handshake, read by the watchdog.
  auto startup = std::make_shared<Startup>();
  shell::Builder builder;
  builder.facility(shell::make_dialog_facility)
      .facility(update::make_update_facility())
      .facility(shell::make_process_facility())
      // The update facility's downloads are released through the resource facility.
      .facility(update::make_resource_facility())
      .setup([startup](const shell::AppHandle& app) { return setup_app(app, startup); })
      .command_handler([startup](const shell::AppHandle& app, shell::InvokeRequest& request) {
        return dispatch_command(app, request, *startup);
      });

  std::optional<shell::Context> context;
  auto building = os::Thread::start(
      kContextThreadName, [&] { context = context_thread_body(); }, kContextThreadStack);
  if (!building) shell::fatal("unable to create thread with 8MiB stack");
  // Joining before the context is read makes the thread's assignment visible here;
  // build_host_context aborts the process rather than return without a context, so the dereference
  // below has a value.
  building->join();

  auto application = std::move(builder).build(std::move(*context));
  if (!application) shell::fatal("error while running Velloran Planner: " + application.error());
  shell::end_process((*application)->run());
}

}  // namespace vp::main
