// An application without a window: the constructing thread is the main thread; run() turns a GLib main
// loop of its own there (so that asynchronous GLib work of the commands completes) until exit() is asked
// for. vp-invoke and the tests run commands on it.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "vp/shell/main_loop_app.hpp"

namespace vp::shell {

class HeadlessApp final : public MainLoopApp {
 public:
  using EventSink = std::function<void(const std::string& event, const Json& payload)>;

  // The constructing thread is the main thread. The web view "main" fills a window and shows at once.
  static std::shared_ptr<HeadlessApp> create(Context context, EventSink on_event = {});

  // Main thread: runs posted work until exit() is asked for, then answers the exit code.
  int run();

  std::shared_ptr<Webview> webview(std::string_view label) override;
  void emit(std::string event, Json payload) override;
  void emit_to(std::string_view label, std::string event, Json payload) override;  // "main" only
  bool message_box_blocking(const MessageBox& box) override;                       // no one to ask: Cancel

  // How often the web view "main" was shown.
  [[nodiscard]] int shows() const;

  // The caller the requests of this application come from: the web view "main" of the built-in page.
  [[nodiscard]] static Caller main_caller();

 private:
  HeadlessApp(Context context, EventSink on_event);

  EventSink on_event_;
  std::shared_ptr<Webview> main_view_;
};

}  // namespace vp::shell
