// References to WebKit's objects that outlive the callback that got them: private to the shell.
#pragma once

#include <glib-object.h>

#include <memory>
#include <utility>

#include "vp/shell/app.hpp"

namespace vp::shell {

// A reference to one of WebKit's objects that work on other threads may hold and copy; it is let go on the
// main thread, where the object lives (or not at all once the event loop has ended: the process is ending).
template <class T>
using MainThreadRef = std::shared_ptr<T>;

// Main thread: a new such reference to `object`.
template <class T>
MainThreadRef<T> main_thread_ref(T* object, std::weak_ptr<App> app) {
  if (auto owner = app.lock()) expect_main_thread(*owner);
  g_object_ref(object);
  return MainThreadRef<T>(object, [app = std::move(app)](T* held) {
    if (auto owner = app.lock()) (void)owner->run_on_main([held] { g_object_unref(held); });
  });
}

}  // namespace vp::shell
