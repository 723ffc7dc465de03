#include "vp/shell/glib_loop.hpp"

#include <glib.h>

#include <cassert>

#include "vp/os/glib.hpp"

namespace vp::shell {

struct GlibLoop::Native {
  os::glib::MainContext own;  // empty for the default context
  os::glib::MainLoop loop;
};

GlibLoop::GlibLoop(Context context) : native_(std::make_unique<Native>()) {
  if (context == Context::own) native_->own.reset(g_main_context_new());
  native_->loop.reset(g_main_loop_new(native_->own.get(), FALSE));
}

GlibLoop::~GlibLoop() = default;

void GlibLoop::wake(MainQueue& queue) {
  GSource* source = g_idle_source_new();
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
