/*
 * Builds the windowless application on MainLoopApp with a GlibLoop over a context of its own. Its
 * only web view counts how often it is shown and answers yes to every window request. Events for
 * the main label go to the EventSink given at creation, when there is one; other labels are
 * ignored.
 */
#include <atomic>
#include <utility>

#include "vp/shell/glib_loop.hpp"
#include "vp/shell/headless.hpp"

namespace vp::shell {
namespace {

class HeadlessWebview final : public Webview {
 public:
  std::string label() const override { return std::string(kMainLabel); }
  bool fills_window() const override { return true; }
  std::expected<void, std::string> show() override {
    // show() and request_show() each count one show, so shows() sums both.
    shows.fetch_add(1);
    return {};
  }
  bool request_show() override {
    shows.fetch_add(1);
    return true;
  }
  bool request_unminimize() override { return true; }
  bool request_focus() override { return true; }

  std::atomic<int> shows{0};
};

}  // namespace

std::shared_ptr<HeadlessApp> HeadlessApp::create(Context context, EventSink on_event) {
  // Built with new because the constructor is private, which std::make_shared cannot reach.
  return std::shared_ptr<HeadlessApp>(new HeadlessApp(std::move(context), std::move(on_event)));
}

HeadlessApp::HeadlessApp(Context context, EventSink on_event)
    : MainLoopApp(std::move(context), std::make_unique<GlibLoop>(GlibLoop::Context::own)),
      on_event_(std::move(on_event)),
      main_view_(std::make_shared<HeadlessWebview>()) {}

int HeadlessApp::run() { return run_loop(); }

std::shared_ptr<Webview> HeadlessApp::webview(std::string_view label) {
  // Any other label answers null.
  return label == kMainLabel ? main_view_ : nullptr;
}

void HeadlessApp::emit(std::string event, Json payload) {
  if (on_event_) on_event_(event, payload);
}

void HeadlessApp::emit_to(std::string_view label, std::string event, Json payload) {
  if (label == kMainLabel) emit(std::move(event), std::move(payload));
}

// There is no one to answer a dialog, so every box ends as cancelled.
bool HeadlessApp::message_box_blocking(const MessageBox&) { return false; }

// The cast holds because the constructor sets main_view_ to a HeadlessWebview and nothing else
// assigns it.
int HeadlessApp::shows() const { return static_cast<const HeadlessWebview&>(*main_view_).shows.load(); }

Caller HeadlessApp::main_caller() {
  return Caller{.label = std::string(kMainLabel), .fills_window = true, .local_origin = true};
}

}  // namespace vp::shell
