/*
 * Runs a GLib main loop on either the process's default context or a context created for the loop,
 * and feeds it work. wake() attaches a one-shot idle source that drains the given MainQueue.
 * on_end_request() attaches signal sources for SIGTERM, SIGINT and SIGHUP that pass the signal
 * number to the request. run() makes an own context thread-default only while it turns the loop.
 * The destructor finds the signal sources by id and destroys them.
 */
#include "vp/shell/glib_loop.hpp"

#include <glib-unix.h>
#include <glib.h>
#include <signal.h>

#include <cassert>
#include <functional>
#include <memory>
#include <vector>

#include "vp/shell/glib.hpp"

namespace vp::shell {

struct GlibLoop::Native {
  glib::MainContext own;  // empty for the default context
  glib::MainLoop loop;
  struct EndRequest {
    std::function<void(int)> request;
    int signal = 0;
  };
  // Held by unique_ptr so each EndRequest keeps its address while the vector grows, because the
  // signal sources keep raw pointers to them.
  std::vector<std::unique_ptr<EndRequest>> end_requests;
  std::vector<guint> end_sources;
};

GlibLoop::GlibLoop(Context context) : native_(std::make_unique<Native>()) {
  if (context == Context::own) native_->own.reset(g_main_context_new());
  // With a null context, as for process_default, g_main_loop_new uses GLib's default context.
  native_->loop.reset(g_main_loop_new(native_->own.get(), FALSE));
}

GlibLoop::~GlibLoop() {
  // The sources are destroyed here, before native_ and its EndRequests go, so no callback can
  // reach a freed request; an id no longer in the context is not found and is skipped.
  for (const guint id : native_->end_sources) {
    if (GSource* source = g_main_context_find_source_by_id(native_->own.get(), id)) g_source_destroy(source);
  }
}

void GlibLoop::on_end_request(std::function<void(int signal)> request) {
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    auto& end = native_->end_requests.emplace_back(std::make_unique<Native::EndRequest>(request, signal));
    GSource* source = g_unix_signal_source_new(signal);
    g_source_set_callback(
        source,
        [](gpointer data) -> gboolean {
          const auto* end = static_cast<const Native::EndRequest*>(data);
          end->request(end->signal);
          // The source stays attached, so every later signal calls the request again.
          return G_SOURCE_CONTINUE;
        },
        end.get(), nullptr);
    native_->end_sources.push_back(g_source_attach(source, native_->own.get()));
    g_source_unref(source);
  }
}

void GlibLoop::wake(MainQueue& queue) {
  GSource* source = g_idle_source_new();
  // An idle source starts at a lower priority; raised to default, draining the queue is not held
  // back behind other default-priority events.
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(
      source,
      [](gpointer pending) {
        static_cast<MainQueue*>(pending)->drain();
        return G_SOURCE_REMOVE;
      },
      &queue, nullptr);
  g_source_attach(source, native_->own.get());
  g_source_unref(source);
}

void GlibLoop::run() {
  GMainContext* own = native_->own.get();
  if (own != nullptr) g_main_context_push_thread_default(own);
  g_main_loop_run(native_->loop.get());
  if (own != nullptr) g_main_context_pop_thread_default(own);
}

void GlibLoop::quit() { g_main_loop_quit(native_->loop.get()); }

void expect_glib_main_thread() {
  GMainContext* context = g_main_context_get_thread_default();
  assert(g_main_context_is_owner(context != nullptr ? context : g_main_context_default()));
  static_cast<void>(context);
}

}  // namespace vp::shell
