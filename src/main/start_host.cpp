#include "vp/main/start_host.hpp"

#include <cstddef>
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

std::expected<void, std::string> setup_app(const shell::AppHandle& app) {
  // A thread without a name of its own.
  if (!os::start_detached({}, [app] { startup_watchdog(app); })) shell::fatal("failed to spawn thread");
  return {};
}

void start_host() {
  os::reap_inherited_children();
  shell::Builder builder;
  builder.facility(shell::make_dialog_facility)
      .facility(update::make_update_facility())
      .facility(shell::make_process_facility())
      // The update facility's downloads are released through the resource facility.
      .facility(update::make_resource_facility())
      .setup(setup_app)
      .command_handler(dispatch_command);

  std::optional<shell::Context> context;
  auto building = os::Thread::start(
      kContextThreadName, [&] { context = context_thread_body(); }, kContextThreadStack);
  if (!building) shell::fatal("unable to create thread with 8MiB stack");
  building->join();

  auto application = std::move(builder).build(std::move(*context));
  if (!application) shell::fatal("error while running Velloran Planner: " + application.error());
  shell::end_process((*application)->run());
}

}  // namespace vp::main
