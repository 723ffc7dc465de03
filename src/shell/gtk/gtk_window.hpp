// A window whose whole content is one web view: private to the shell.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <expected>
#include <memory>
#include <string>

#include "vp/shell/app.hpp"
#include "vp/shell/reload_backoff.hpp"

namespace vp::shell {

class GtkApp;

class GtkWebviewWindow final : public Webview, public std::enable_shared_from_this<GtkWebviewWindow> {
 public:
  // Main thread: builds the window and its web view from the settings and starts loading the page.
  static std::expected<std::shared_ptr<GtkWebviewWindow>, std::string> create(GtkApp& app,
                                                                              const WindowSettings& settings);
  ~GtkWebviewWindow() override;

  std::string label() const override { return label_; }
  bool fills_window() const override { return true; }
  std::expected<void, std::string> show() override;
  bool request_show() override;
  bool request_unminimize() override;
  bool request_focus() override;

  // Main thread.
  [[nodiscard]] WebKitWebView* view() const { return view_; }
  // nullptr once destroyed.
  [[nodiscard]] GtkWindow* gtk_window() const { return window_ != nullptr ? GTK_WINDOW(window_) : nullptr; }
  [[nodiscard]] const WindowSettings& settings() const { return settings_; }
  void evaluate(const std::string& script);
  void destroy();
  // What the close button does: while the page listens for the close request it gets the request and
  // the window stays; otherwise the window is destroyed.
  void request_close();

 private:
  GtkWebviewWindow(GtkApp& app, WindowSettings settings);
  bool request(void (*action)(GtkWindow*));
  // True when the close request went to the page instead: never while its web process is gone or hangs.
  bool close_guarded();
  // Main thread: a page that has not taken the close request by then is not answering; its window closes.
  void watch_close_answer(guint wait_ms);
  static gboolean on_delete(GtkWidget* widget, GdkEvent* event, gpointer self);
  static void on_destroy(GtkWidget* widget, gpointer self);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  // The page loads again in a new web process, soon or, while it keeps dying, later; see ReloadBackoff.
  static void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer self);
  static gboolean on_context_menu(WebKitWebView* view, WebKitContextMenu* menu, GdkEvent* event,
                                  WebKitHitTestResult* hit, gpointer self);
  // The main view stays on the built-in page; see judge_navigation.
  static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer self);
  // Main thread: moves a staged web view into the window, then shows the window.
  void reveal();

  GtkApp& app_;
  std::string label_;
  WindowSettings settings_;
  GtkWidget* window_ = nullptr;  // owned by GTK until destroyed
  WebKitWebView* view_ = nullptr;
  // A window created hidden has its web view rendered on this offscreen stage until it is first shown: in
  // an unmapped window a web view runs no animation frames and paints nothing, so the page would wait for
  // frames that never come and the window would first appear with a bare background.
  GtkWidget* stage_ = nullptr;
  std::atomic<bool> destroyed_{false};
  ReloadBackoff reload_backoff_;
  guint reload_source_ = 0;
  guint close_watch_source_ = 0;
};

}  // namespace vp::shell
