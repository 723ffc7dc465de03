// Preloaded (LD_PRELOAD) into a program that bench.py starts, this library writes when the program reaches each
// step of its start to the file that VP_START_TRACE names: one line per step, the time on the monotonic clock in
// milliseconds, a blank and the step. It times the program and the bare host alike, with no change to either.
// WebKit's processes do not inherit it: the constructor takes both variables out of the environment.
//   loaded         the program's libraries are loaded, its main() comes next
//   gtk_init       GTK has been initialised (the first time)
//   web_context    the web context has been made
//   load           the web view starts loading its page
//   request URI    the page asks one of the program's custom schemes for URI
//   show           a window has been shown (not an offscreen one)
#include <dlfcn.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

FILE* trace = nullptr;

void step(const char* what, const char* detail = nullptr) {
  if (trace == nullptr) return;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const double ms = static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
  std::fprintf(trace, "%.3f %s%s%s\n", ms, what, detail != nullptr ? " " : "", detail != nullptr ? detail : "");
  std::fflush(trace);
}

// The function that this library's function of the same name stands in front of.
template <class Function>
Function* next(const char* name) {
  return reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
}

__attribute__((constructor)) void open_trace() {
  const char* path = std::getenv("VP_START_TRACE");
  if (path != nullptr) trace = std::fopen(path, "w");
  unsetenv("VP_START_TRACE");
  unsetenv("LD_PRELOAD");
  step("loaded");
}

bool gtk_ready = false;

void gtk_initialised() {
  if (!gtk_ready) step("gtk_init");
  gtk_ready = true;
}

struct Scheme {
  WebKitURISchemeRequestCallback callback;
  gpointer data;
};

void on_request(WebKitURISchemeRequest* request, gpointer scheme) {
  step("request", webkit_uri_scheme_request_get_uri(request));
  const auto* s = static_cast<const Scheme*>(scheme);
  s->callback(request, s->data);
}

}  // namespace

extern "C" {

void gtk_init(int* argc, char*** argv) {
  static auto* real = next<void(int*, char***)>("gtk_init");
  real(argc, argv);
  gtk_initialised();
}

gboolean gtk_init_check(int* argc, char*** argv) {
  static auto* real = next<gboolean(int*, char***)>("gtk_init_check");
  const gboolean ok = real(argc, argv);
  gtk_initialised();
  return ok;
}

WebKitWebContext* webkit_web_context_new_with_website_data_manager(WebKitWebsiteDataManager* manager) {
  static auto* real =
      next<WebKitWebContext*(WebKitWebsiteDataManager*)>("webkit_web_context_new_with_website_data_manager");
  WebKitWebContext* context = real(manager);
  step("web_context");
  return context;
}

void webkit_web_view_load_uri(WebKitWebView* view, const gchar* uri) {
  static auto* real = next<void(WebKitWebView*, const gchar*)>("webkit_web_view_load_uri");
  step("load", uri);
  real(view, uri);
}

void webkit_web_context_register_uri_scheme(WebKitWebContext* context, const gchar* scheme,
                                            WebKitURISchemeRequestCallback callback, gpointer data,
                                            GDestroyNotify destroy) {
  static auto* real =
      next<void(WebKitWebContext*, const gchar*, WebKitURISchemeRequestCallback, gpointer, GDestroyNotify)>(
          "webkit_web_context_register_uri_scheme");
  // Kept for the process's life, as the scheme is; `destroy` is not called then either.
  (void)destroy;
  real(context, scheme, on_request, new Scheme{callback, data}, nullptr);
}

void gtk_widget_show(GtkWidget* widget) {
  static auto* real = next<void(GtkWidget*)>("gtk_widget_show");
  real(widget);
  if (GTK_IS_WINDOW(widget) && !GTK_IS_OFFSCREEN_WINDOW(widget)) step("show");
}

}  // extern "C"
