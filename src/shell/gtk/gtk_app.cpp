/*
 * Assembles the desktop application from the program's parts and the shell's own facilities, then
 * drives it from the GLib main loop. The constructor builds a single Router over every facility
 * and collects their page scripts; create then makes the WebKit context shared by all windows. run
 * starts the configured windows from the loop's first high-priority idle and, once the loop ends,
 * closes what is still open and may re-execute the program. Windows live in a label-keyed map
 * guarded by views_mutex_, because lookups may come from other threads, while emit and emit_to
 * post their work to the main thread. Destroying the last window ends the loop.
 */
#include "gtk_app.hpp"

#include <gtk/gtk.h>

#include <cstdio>
#include <utility>

#include "gtk_window.hpp"
#include "vp/shell/app_facility.hpp"
#include "vp/shell/glib_loop.hpp"
#include "vp/shell/known_folders.hpp"
#include "vp/shell/path_facility.hpp"
#include "vp/shell/process.hpp"
#include "vp/shell/reexec.hpp"
#include "web_context.hpp"
#include "window_facility.hpp"

namespace vp::shell {

GtkApp::GtkApp(GtkAppParts parts)
    : MainLoopApp(std::move(parts.context), std::make_unique<GlibLoop>(GlibLoop::Context::process_default)),
      events_(std::make_shared<EventRegistry>()),
      setup_(std::move(parts.setup)),
      executable_(std::move(parts.executable)) {
  // The facilities the program registered, in order, then the shell's own.
  std::vector<std::unique_ptr<Facility>> facilities;
  for (auto& part : parts.facilities) {
    // Each part carries either a maker, called here with the application, or a facility the
    // program already built.
    facilities.push_back(part.make != nullptr ? part.make(*this) : std::move(part.made));
  }
  facilities.push_back(make_window_facility(*this));
  facilities.push_back(make_app_facility());
  facilities.push_back(make_path_facility(paths::known_folder));
  facilities.push_back(make_event_facility(events_));
  // Scripts keep facility order, so the program's own come before the shell's.
  for (const auto& facility : facilities) {
    for (auto& script : facility->page_scripts()) page_scripts_.push_back(std::move(script));
  }
  router_ = std::make_unique<Router>(std::move(facilities), &context().permissions, std::move(parts.handler));
}

std::expected<std::shared_ptr<GtkApp>, std::string> GtkApp::create(GtkAppParts parts) {
  // Checked before construction, so no application is built without assets.
  if (parts.context.assets == nullptr) return std::unexpected(std::string("no built-in page assets"));
  auto app = std::shared_ptr<GtkApp>(new GtkApp(std::move(parts)));
  bool ephemeral = false;
  // One incognito window makes the shared context ephemeral for every window: windows {a, b with
  // incognito} give true.
  for (const auto& window : app->context().config.windows) ephemeral = ephemeral || window.incognito;
  auto web = create_web_context(*app, ephemeral);
  if (!web) return std::unexpected(web.error());
  app->web_context_ = std::move(*web);
  return app;
}

std::expected<void, std::string> GtkApp::start() {
  for (const auto& settings : context().config.windows) {
    // Windows with create off are left for the program to open later.
    if (!settings.create) continue;
    auto window = GtkWebviewWindow::create(*this, settings);
    if (!window) return std::unexpected(window.error());
    std::lock_guard lock(views_mutex_);
    views_[settings.label] = *window;
  }
  // The setup hook runs only when every created window succeeded; the first failure returns early,
  // and windows already created stay in views_.
  if (setup_) return setup_(shared_from_this());
  return {};
}

int GtkApp::run() {
  expect_main_thread(*this);
  // The windows are created from inside the loop, on its first turn; a failure there ends the
  // process through fatal.
  g_idle_add_full(
      G_PRIORITY_HIGH,
      [](gpointer self) {
        if (auto started = static_cast<GtkApp*>(self)->start(); !started) {
          fatal("Failed to setup app: " + started.error());
        }
        return G_SOURCE_REMOVE;
      },
      this, nullptr);
  // Once the loop has ended, no further work is taken, and commands that have not started never do; the
  // end of the process waits for the writes of those that have. Then what is still open is closed, so that
  // the web views' storage is written out.
  const int code = run_loop();
  // Copied under the lock because destroy runs on_destroy, which calls window_destroyed; that
  // locks views_mutex_ again and erases from views_, so iterating views_ directly would deadlock
  // and invalidate the iteration.
  std::map<std::string, std::shared_ptr<GtkWebviewWindow>, std::less<>> open;
  {
    std::lock_guard lock(views_mutex_);
    open = views_;
  }
  for (auto& [label, window] : open) window->destroy();
  // Lets the web views hand their last work to WebKit's processes; bounded, as some sources never settle.
  for (int turn = 0; turn < 100 && g_main_context_pending(nullptr); ++turn) g_main_context_iteration(nullptr, FALSE);

  // restart_ is set by restart before it asks the loop to end; without a known executable the run
  // simply ends.
  if (restart_.load() && !executable_.empty()) {
    // Only returns when the new run could not be started, or the end was forced meanwhile; this run then
    // ends as asked.
    if (auto error = reexec(executable_); !error.empty())
      std::fputs(("failed to restart: " + error + "\n").c_str(), stderr);
  }
  return code;
}

void GtkApp::end_requested() {
  const auto labels = window_labels();
  // With no windows nothing would end the loop, so it ends here; otherwise it ends when
  // window_destroyed removes the last one.
  if (labels.empty()) return end_loop(0);
  for (const auto& label : labels) {
    if (auto window = window_by_label(label)) window->request_close();
  }
}

void GtkApp::restart() {
  restart_.store(true);
  exit(0);
}

std::shared_ptr<Webview> GtkApp::webview(std::string_view label) { return window_by_label(label); }

// The transparent comparator lets a string_view be looked up without building a string.
std::shared_ptr<GtkWebviewWindow> GtkApp::window_by_label(std::string_view label) {
  std::lock_guard lock(views_mutex_);
  auto it = views_.find(label);
  return it != views_.end() ? it->second : nullptr;
}

std::vector<std::string> GtkApp::window_labels() {
  std::lock_guard lock(views_mutex_);
  std::vector<std::string> labels;
  for (const auto& [label, window] : views_) labels.push_back(label);
  return labels;
}

// A linear scan, comparing each window's view pointer.
std::shared_ptr<GtkWebviewWindow> GtkApp::window_of(WebKitWebView* view) {
  std::lock_guard lock(views_mutex_);
  for (const auto& [label, window] : views_) {
    if (window->view() == view) return window;
  }
  return nullptr;
}

void GtkApp::window_destroyed(const std::string& label) {
  bool last = false;
  {
    // The emptiness check happens under the same lock as the erase, so only the removal that
    // empties the map ends the loop.
    std::lock_guard lock(views_mutex_);
    views_.erase(label);
    last = views_.empty();
  }
  events_->forget_webview(label);
  if (last) end_loop(0);
}

void GtkApp::emit(std::string event, Json payload) {
  // Holding shared_from_this keeps the application alive until the task runs on the main thread.
  run_on_main([self = shared_from_this(), event = std::move(event), payload = std::move(payload)] {
    auto& app = static_cast<GtkApp&>(*self);
    std::vector<std::shared_ptr<GtkWebviewWindow>> targets;
    {
      std::lock_guard lock(app.views_mutex_);
      // Targets are gathered under the lock and scripts run after it is released, so evaluate
      // never runs while views_mutex_ is held.
      for (const auto& [label, window] : app.views_) {
        if (app.events_->listens(label, event)) targets.push_back(window);
      }
    }
    // Built once and sent to every listening window.
    const std::string script = event_dispatch_script(event, payload);
    for (const auto& window : targets) window->evaluate(script);
  });
}

void GtkApp::emit_to(std::string_view label, std::string event, Json payload) {
  run_on_main(
      [self = shared_from_this(), label = std::string(label), event = std::move(event), payload = std::move(payload)] {
        auto& app = static_cast<GtkApp&>(*self);
        auto window = app.window_by_label(label);
        // Nothing happens when the window is gone or its page does not listen to that event.
        if (window && app.events_->listens(label, event)) window->evaluate(event_dispatch_script(event, payload));
      });
}

}  // namespace vp::shell
