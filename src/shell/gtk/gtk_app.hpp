// The desktop application on GTK 3 + WebKitGTK: private to the shell.
#pragma once

#include <webkit2/webkit2.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "vp/shell/builder.hpp"
#include "vp/shell/events.hpp"
#include "vp/shell/glib.hpp"
#include "vp/shell/main_loop_app.hpp"
#include "vp/shell/router.hpp"

namespace vp::shell {

class GtkWebviewWindow;

// A facility made by the program, or one that the application makes for itself.
struct FacilityPart {
  std::unique_ptr<Facility> made;
  GtkFacilityMaker make = nullptr;
};

struct GtkAppParts {
  Context context;
  std::vector<FacilityPart> facilities;
  SetupHook setup;
  CommandHandler handler;
  std::filesystem::path executable;
};

class GtkApp final : public MainLoopApp {
 public:
  // Main thread (the constructing thread is the application's main thread), after GTK has been initialised.
  static std::expected<std::shared_ptr<GtkApp>, std::string> create(GtkAppParts parts);

  // Main thread: runs the event loop and answers the exit code.
  int run();

  void restart() override;
  std::shared_ptr<Webview> webview(std::string_view label) override;
  void emit(std::string event, Json payload) override;
  void emit_to(std::string_view label, std::string event, Json payload) override;
  bool message_box_blocking(const MessageBox& box) override;

  // For the shell's own parts, main thread only.
  [[nodiscard]] const Router& router() const {
    expect_main_thread(*this);
    return *router_;
  }
  [[nodiscard]] EventRegistry& events() {
    expect_main_thread(*this);
    return *events_;
  }
  [[nodiscard]] WebKitWebContext* web_context() const {
    expect_main_thread(*this);
    return web_context_.get();
  }
  [[nodiscard]] const std::vector<std::string>& page_scripts() const {
    expect_main_thread(*this);
    return page_scripts_;
  }
  // The window of that web view, or nullptr when it is not one of ours.
  [[nodiscard]] std::shared_ptr<GtkWebviewWindow> window_of(WebKitWebView* view);
  [[nodiscard]] std::shared_ptr<GtkWebviewWindow> window_by_label(std::string_view label);
  [[nodiscard]] std::vector<std::string> window_labels();
  void window_destroyed(const std::string& label);

 private:
  explicit GtkApp(GtkAppParts parts);
  std::expected<void, std::string> start();  // creates the configured windows, then runs the setup hook
  // Each window gets the close request that its close button gives, so the page's close guard runs.
  void end_requested() override;

  std::shared_ptr<EventRegistry> events_;
  std::unique_ptr<Router> router_;
  SetupHook setup_;
  std::vector<std::string> page_scripts_;
  std::filesystem::path executable_;
  glib::Object<WebKitWebContext> web_context_;

  std::mutex views_mutex_;
  std::map<std::string, std::shared_ptr<GtkWebviewWindow>, std::less<>> views_;

  std::atomic<bool> restart_{false};
};

}  // namespace vp::shell
