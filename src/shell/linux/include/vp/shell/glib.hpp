// Owning pointers for GLib's objects, allocations and errors, so that each is let go exactly once on every
// way out. For the Linux and GTK layers of the shell, which link GLib.
#pragma once

#include <glib-object.h>

#include <memory>

namespace vp::shell::glib {

struct ObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
struct VariantUnref {
  void operator()(GVariant* value) const { g_variant_unref(value); }
};
struct BytesUnref {
  void operator()(GBytes* bytes) const { g_bytes_unref(bytes); }
};
struct UriUnref {
  void operator()(GUri* uri) const { g_uri_unref(uri); }
};
struct MainLoopUnref {
  void operator()(GMainLoop* loop) const { g_main_loop_unref(loop); }
};
struct MainContextUnref {
  void operator()(GMainContext* context) const { g_main_context_unref(context); }
};
struct Free {
  void operator()(gpointer memory) const { g_free(memory); }
};
struct ErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};

// Takes over one reference (a newly created object, or one that a function returns transfer-full).
template <class T>
using Object = std::unique_ptr<T, ObjectUnref>;
using Variant = std::unique_ptr<GVariant, VariantUnref>;
using Bytes = std::unique_ptr<GBytes, BytesUnref>;
using Uri = std::unique_ptr<GUri, UriUnref>;
using MainLoop = std::unique_ptr<GMainLoop, MainLoopUnref>;
using MainContext = std::unique_ptr<GMainContext, MainContextUnref>;
using Text = std::unique_ptr<gchar, Free>;
using Error = std::unique_ptr<GError, ErrorFree>;

// A new reference to an object that is only borrowed.
template <class T>
Object<T> ref(T* object) {
  return Object<T>(object != nullptr ? static_cast<T*>(g_object_ref(object)) : nullptr);
}

// The error out-parameter of a GLib call: pass out(), read message(); freed with the slot.
class ErrorSlot {
 public:
  ErrorSlot() = default;
  ErrorSlot(const ErrorSlot&) = delete;
  ErrorSlot& operator=(const ErrorSlot&) = delete;
  ~ErrorSlot() { g_clear_error(&error_); }

  [[nodiscard]] GError** out() { return &error_; }
  [[nodiscard]] const char* message(const char* otherwise) const {
    return error_ != nullptr ? error_->message : otherwise;
  }

 private:
  GError* error_ = nullptr;
};

}  // namespace vp::shell::glib
