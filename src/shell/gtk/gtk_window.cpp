#include "gtk_window.hpp"

#include <chrono>
#include <utility>

#include "browser.hpp"
#include "context_menu.hpp"
#include "frame_extents.hpp"
#include "gtk_app.hpp"
#include "vp/shell/bridge.hpp"
#include "vp/shell/channel_key.hpp"
#include "vp/shell/events.hpp"
#include "vp/shell/glib.hpp"
#include "vp/shell/navigation.hpp"
#include "vp/shell/window_fit.hpp"

namespace vp::shell {
namespace {

GdkRGBA to_gdk(const Rgba& c) { return GdkRGBA{c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0}; }

std::string css_colour(const Rgba& c) {
  return "rgba(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," +
         std::to_string(c.a / 255.0) + ")";
}

// The window's own background, seen before the web view paints and around it while it resizes.
void paint_background(GtkWidget* window, const Rgba& colour) {
  const glib::Object<GtkCssProvider> provider(gtk_css_provider_new());
  const std::string css = "window { background-color: " + css_colour(colour) + "; }";
  gtk_css_provider_load_from_data(provider.get(), css.c_str(), -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(window), GTK_STYLE_PROVIDER(provider.get()),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

void set_icon(GtkWidget* window, const Icon& icon) {
  if (icon.width == 0 || icon.height == 0 || icon.rgba.size() != std::size_t{icon.width} * icon.height * 4) return;
  const glib::Bytes bytes(g_bytes_new(icon.rgba.data(), icon.rgba.size()));
  const glib::Object<GdkPixbuf> pixbuf(
      gdk_pixbuf_new_from_bytes(bytes.get(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
                                static_cast<int>(icon.height), static_cast<int>(icon.width * 4)));
  gtk_window_set_icon(GTK_WINDOW(window), pixbuf.get());
}

glib::Object<WebKitUserContentManager> user_content(const GtkApp& app) {
  glib::Object<WebKitUserContentManager> manager(webkit_user_content_manager_new());
  auto add = [&](std::string_view source) {
    const std::string text(source);
    WebKitUserScript* script = webkit_user_script_new(text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager.get(), script);
    webkit_user_script_unref(script);
  };
  add(bridge_script(channel_key()));
  for (const auto& script : app.page_scripts()) add(script);
  return manager;
}

// Where a centred window goes: the primary monitor's work area, in logical pixels. Without a window manager
// that names one, the work area is the monitor's whole area.
Rect work_area(GtkWidget* window) {
  GdkDisplay* display = gtk_widget_get_display(window);
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (monitor == nullptr) monitor = gdk_display_get_monitor_at_point(display, 0, 0);
  if (monitor == nullptr) return {};
  GdkRectangle area{};
  gdk_monitor_get_workarea(monitor, &area);
  return {.x = area.x, .y = area.y, .width = area.width, .height = area.height};
}

std::optional<Size> minimum_size(const WindowSettings& s) {
  if (!s.min_width && !s.min_height) return std::nullopt;
  return Size{static_cast<int>(s.min_width.value_or(0)), static_cast<int>(s.min_height.value_or(0))};
}

void set_feature(WebKitSettings* settings, std::string_view identifier, bool enabled) {
  WebKitFeatureList* features = webkit_settings_get_all_features();
  for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
    WebKitFeature* feature = webkit_feature_list_get(features, i);
    if (identifier == webkit_feature_get_identifier(feature))
      webkit_settings_set_feature_enabled(settings, feature, enabled ? TRUE : FALSE);
  }
  webkit_feature_list_unref(features);
}

// All but the size and place, which depend on the frame the window manager gives the window so set up.
void apply_settings(GtkWindow* w, const WindowSettings& s) {
  gtk_window_set_title(w, s.title.c_str());
  gtk_window_set_resizable(w, s.resizable);
  gtk_window_set_decorated(w, s.decorations);
  gtk_window_set_deletable(w, s.closable);
  gtk_window_set_keep_above(w, s.always_on_top);
  gtk_window_set_keep_below(w, s.always_on_bottom);
  gtk_window_set_accept_focus(w, s.focusable);
  gtk_window_set_focus_on_map(w, s.focus);
  if (s.maximized) gtk_window_maximize(w);
  if (s.fullscreen) gtk_window_fullscreen(w);
}

// Neither the window with its frame nor its minimum is ever larger than the monitor's work area.
void apply_fit(GtkWindow* w, const WindowSettings& s, const WindowFit& fit) {
  gtk_window_set_default_size(w, fit.inner.width, fit.inner.height);
  GdkGeometry hints{};
  int hint_mask = 0;
  if (fit.minimum) {
    hints.min_width = fit.minimum->width;
    hints.min_height = fit.minimum->height;
    hint_mask |= GDK_HINT_MIN_SIZE;
  }
  if (s.max_width || s.max_height) {
    hints.max_width = static_cast<int>(s.max_width.value_or(G_MAXINT16));
    hints.max_height = static_cast<int>(s.max_height.value_or(G_MAXINT16));
    hint_mask |= GDK_HINT_MAX_SIZE;
  }
  if (hint_mask != 0) gtk_window_set_geometry_hints(w, nullptr, &hints, static_cast<GdkWindowHints>(hint_mask));
  // A window placed before it maps is placed by its frame's top-left corner (GTK's default gravity).
  if (s.center) gtk_window_move(w, fit.frame.x, fit.frame.y);
}

void configure_view(WebKitWebView* view, const WindowSettings& s) {
  // The page is a document of forms, lists and images that WebKit's CPU renderer paints quickly. Without a
  // GL context per view the web process starts sooner, a hidden window's page renders on its stage without
  // reading every frame back from the GPU, the view keeps its last frame when it moves into the window, and
  // no graphics driver can leave the window blank.
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  // WebKit suspends a page's CSS animations while the page is hidden, and the move from the stage into the
  // window hides it for a moment. An animation whose next frame was already asked for when that happened is
  // never picked up again: it stays frozen at that frame (a toast raised during start-up stayed faded for
  // its whole life). The page's animations are few and short, so they simply run on.
  set_feature(settings, "HiddenPageCSSAnimationSuspension", false);
  // Painted before the first frame of the page, so it is set before anything loads.
  if (s.background_color) {
    const GdkRGBA colour = to_gdk(*s.background_color);
    webkit_web_view_set_background_color(view, &colour);
  }
}

// How long a page may take to take the close request before its window closes without it.
constexpr guint kCloseAnswerWaitMs = 5000;

std::string start_url(const std::string& url) {
  if (url.find("://") != std::string::npos) return url;
  std::string path = url;
  while (!path.empty() && path.front() == '/') path.erase(0, 1);
  return std::string(kAssetOrigin) + "/" + path;
}

}  // namespace

GtkWebviewWindow::GtkWebviewWindow(GtkApp& app, WindowSettings settings)
    : app_(app), label_(settings.label), settings_(std::move(settings)) {}

GtkWebviewWindow::~GtkWebviewWindow() = default;

std::expected<std::shared_ptr<GtkWebviewWindow>, std::string> GtkWebviewWindow::create(GtkApp& app,
                                                                                       const WindowSettings& s) {
  expect_main_thread(app);
  auto self = std::shared_ptr<GtkWebviewWindow>(new GtkWebviewWindow(app, s));

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  if (window == nullptr) return std::unexpected(std::string("the window could not be created"));
  self->window_ = window;
  apply_settings(GTK_WINDOW(window), s);
  const WindowFit fit = fit_window({static_cast<int>(s.width), static_cast<int>(s.height)}, minimum_size(s),
                                   work_area(window), frame_extents(window));
  apply_fit(GTK_WINDOW(window), s, fit);
  if (s.background_color) paint_background(window, *s.background_color);
  if (const auto& icon = app.context().default_window_icon) set_icon(window, *icon);

  const auto content = user_content(app);
  // The web view lives inside the window; GTK owns it from here on.
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", app.web_context(),
                                            "user-content-manager", content.get(),
#ifdef VP_TEST_BUILD
                                            "is-controlled-by-automation", TRUE,
#endif
                                            nullptr));
  self->view_ = WEBKIT_WEB_VIEW(view);
  configure_view(self->view_, s);
  // WebKitGTK offers no form autofill of its own, so general_autofill_enabled needs nothing here.
  // With drag_drop_enabled off the shell takes no drops: they reach the page as web drag-and-drop events.
  gtk_widget_show(view);
  if (s.visible) {
    gtk_container_add(GTK_CONTAINER(window), view);
  } else {
    // The page is laid out at the window's size before the window shows.
    self->stage_ = gtk_offscreen_window_new();
    gtk_window_set_default_size(GTK_WINDOW(self->stage_), fit.inner.width, fit.inner.height);
    gtk_container_add(GTK_CONTAINER(self->stage_), view);
    gtk_widget_show(self->stage_);
  }

  g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), self.get());
  g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), self.get());
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), self.get());
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), self.get());
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), self.get());
  g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), self.get());

  webkit_web_view_load_uri(self->view_, start_url(s.url).c_str());
  if (s.visible) gtk_widget_show(window);
  return self;
}

bool GtkWebviewWindow::close_guarded() {
  if (view_ == nullptr || webkit_web_view_get_is_web_process_responsive(view_) == FALSE) return false;
  // A page that died took its listeners with it: until the next page listens, nothing guards the close.
  if (!app_.events().listens(label_, kCloseRequestedEvent)) return false;
  const std::string script = event_dispatch_script(kCloseRequestedEvent, Json(nullptr));
  // Answered once the page has run the script; the page then closes its window itself, or keeps it.
  auto* watcher = new std::weak_ptr<GtkWebviewWindow>(weak_from_this());
  webkit_web_view_evaluate_javascript(
      view_, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr, nullptr,
      [](GObject* view, GAsyncResult* result, gpointer data) {
        const std::unique_ptr<std::weak_ptr<GtkWebviewWindow>> weak(
            static_cast<std::weak_ptr<GtkWebviewWindow>*>(data));
        glib::ErrorSlot error;
        const glib::Object<JSCValue> value(
            webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, error.out()));
        // A script that threw still ran in the page; any other failure means that no page took the request.
        const bool taken =
            value || g_error_matches(*error.out(), WEBKIT_JAVASCRIPT_ERROR, WEBKIT_JAVASCRIPT_ERROR_SCRIPT_FAILED);
        if (auto self = weak->lock(); taken && self && self->close_watch_source_ != 0) {
          g_source_remove(std::exchange(self->close_watch_source_, 0));
        }
      },
      watcher);
  watch_close_answer(kCloseAnswerWaitMs);
  return true;
}

void GtkWebviewWindow::watch_close_answer(guint wait_ms) {
  expect_main_thread(app_);
  if (close_watch_source_ != 0) return;  // a request the page has not taken yet keeps its first deadline
  close_watch_source_ = g_timeout_add(
      wait_ms,
      [](gpointer data) {
        auto* self = static_cast<GtkWebviewWindow*>(data);
        self->close_watch_source_ = 0;
        self->destroy();
        return G_SOURCE_REMOVE;
      },
      this);
}

void GtkWebviewWindow::request_close() {
  expect_main_thread(app_);
  if (window_ != nullptr && !close_guarded()) destroy();
}

gboolean GtkWebviewWindow::on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  // FALSE lets GTK destroy the window.
  return static_cast<GtkWebviewWindow*>(data)->close_guarded() ? TRUE : FALSE;
}

void GtkWebviewWindow::on_destroy(GtkWidget* window, gpointer data) {
  auto* self = static_cast<GtkWebviewWindow*>(data);
  // The widgets outlive this handler a little (GTK disposes of them after it); nothing they signal from
  // now on may reach self, which may be gone.
  g_signal_handlers_disconnect_by_data(window, self);
  if (self->view_ != nullptr) g_signal_handlers_disconnect_by_data(self->view_, self);
  self->destroyed_.store(true);
  for (guint* source : {&self->reload_source_, &self->close_watch_source_}) {
    if (*source != 0) g_source_remove(std::exchange(*source, 0));
  }
  self->window_ = nullptr;
  self->view_ = nullptr;
  // A window closed before it was shown takes its staged web view with it.
  if (self->stage_ != nullptr) gtk_widget_destroy(std::exchange(self->stage_, nullptr));
  const std::string label = self->label_;
  self->app_.window_destroyed(label);  // may drop the last reference to self
}

void GtkWebviewWindow::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* self = static_cast<GtkWebviewWindow*>(data);
  if (event != WEBKIT_LOAD_COMMITTED) return;
  self->app_.events().forget_webview(self->label_);
}

void GtkWebviewWindow::on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
  auto* self = static_cast<GtkWebviewWindow*>(data);
  // The dead page's listeners, its close guard among them, went with it.
  self->app_.events().forget_webview(self->label_);
  if (self->close_watch_source_ != 0) {
    // The page died holding a close request: the window closes as asked, once WebKit is done with the view.
    g_source_remove(std::exchange(self->close_watch_source_, 0));
    self->watch_close_answer(0);
    return;
  }
  if (self->reload_source_ != 0) return;
  const auto wait = self->reload_backoff_.after_crash(ReloadBackoff::Clock::now());
  self->reload_source_ = g_timeout_add(
      static_cast<guint>(wait.count()),
      [](gpointer data) {
        auto* self = static_cast<GtkWebviewWindow*>(data);
        self->reload_source_ = 0;
        // The built-in page from its start: the window stays as it is, and the page shows it again at most
        // once (a second startup_ready does nothing).
        webkit_web_view_load_uri(self->view_, start_url(self->settings_.url).c_str());
        return G_SOURCE_REMOVE;
      },
      self);
}

gboolean GtkWebviewWindow::on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult* hit,
                                           gpointer data) {
  auto* self = static_cast<GtkWebviewWindow*>(data);
  return trim_context_menu(menu, hit, self->gtk_window()) ? FALSE : TRUE;  // TRUE: no menu at all
}

gboolean GtkWebviewWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                            WebKitPolicyDecisionType type, gpointer data) {
  const bool new_window = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
  if (!new_window && type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const Navigation navigation{
      .uri = uri != nullptr ? uri : "",
      .new_window = new_window,
      .followed_by_user = webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED &&
                          webkit_navigation_action_is_user_gesture(action),
  };
  switch (judge_navigation(navigation)) {
    case NavigationVerdict::stay: return FALSE;
    case NavigationVerdict::open_outside: {
      auto* self = static_cast<GtkWebviewWindow*>(data);
      GtkWindow* parent = self->window_ != nullptr ? GTK_WINDOW(self->window_) : nullptr;
      open_in_browser(parent, uri);
      break;
    }
    case NavigationVerdict::refuse: break;
  }
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

void GtkWebviewWindow::reveal() {
  expect_main_thread(app_);
  if (stage_ != nullptr) {
    // The view keeps its last frame across the move, so the window's first frame shows the page.
    GtkWidget* view = GTK_WIDGET(view_);
    const auto kept = glib::ref(view);  // the stage's reference goes with the move
    gtk_container_remove(GTK_CONTAINER(stage_), view);
    gtk_container_add(GTK_CONTAINER(window_), view);
    gtk_widget_destroy(std::exchange(stage_, nullptr));
    gtk_widget_grab_focus(view);
  }
  gtk_widget_show(window_);
}

std::expected<void, std::string> GtkWebviewWindow::show() {
  expect_main_thread(app_);
  if (destroyed_.load() || window_ == nullptr) return std::unexpected(std::string("the window has been destroyed"));
  reveal();
  return {};
}

bool GtkWebviewWindow::request(void (*action)(GtkWindow*)) {
  return app_.run_on_main([self = shared_from_this(), action] {
    if (!self->destroyed_.load() && self->window_ != nullptr) action(GTK_WINDOW(self->window_));
  });
}

bool GtkWebviewWindow::request_show() {
  return app_.run_on_main([self = shared_from_this()] {
    if (!self->destroyed_.load() && self->window_ != nullptr) self->reveal();
  });
}

bool GtkWebviewWindow::request_unminimize() { return request(gtk_window_deiconify); }

bool GtkWebviewWindow::request_focus() {
  return app_.run_on_main([self = shared_from_this()] {
    if (self->destroyed_.load() || self->window_ == nullptr) return;
    // Presenting shows a hidden window too: its view leaves the stage first, as on every show.
    self->reveal();
    gtk_window_present(GTK_WINDOW(self->window_));
  });
}

void GtkWebviewWindow::evaluate(const std::string& script) {
  expect_main_thread(app_);
  if (view_ == nullptr) return;
  webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

void GtkWebviewWindow::destroy() {
  expect_main_thread(app_);
  if (window_ != nullptr) gtk_widget_destroy(window_);
}

}  // namespace vp::shell
