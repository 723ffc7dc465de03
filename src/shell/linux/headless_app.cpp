#include <glib.h>

#include <atomic>
#include <utility>

#include "vp/os/glib.hpp"
#include "vp/shell/headless.hpp"
#include "vp/shell/process.hpp"

namespace vp::shell {
namespace {

class HeadlessWebview final : public Webview {
 public:
  std::string label() const override { return std::string(kMainLabel); }
  bool fills_window() const override { return true; }
  std::expected<void, std::string> show() override {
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

struct HeadlessApp::Loop {
  os::glib::MainContext context{g_main_context_new()};
  os::glib::MainLoop loop{g_main_loop_new(context.get(), FALSE)};
};

std::shared_ptr<HeadlessApp> HeadlessApp::create(Context context, EventSink on_event) {
  return std::shared_ptr<HeadlessApp>(new HeadlessApp(std::move(context), std::move(on_event)));
}

HeadlessApp::HeadlessApp(Context context, EventSink on_event)
    : context_(std::move(context)),
      on_event_(std::move(on_event)),
      main_thread_(std::this_thread::get_id()),
      loop_(std::make_unique<Loop>()),
      queue_([this] { wake(); }),
      pool_(TaskPool::default_size()),
      main_view_(std::make_shared<HeadlessWebview>()) {}

HeadlessApp::~HeadlessApp() { queue_.close(); }

void HeadlessApp::wake() {
  GSource* source = g_idle_source_new();
  g_source_set_callback(
      source,
      [](gpointer self) {
        static_cast<HeadlessApp*>(self)->queue_.drain();
        return G_SOURCE_REMOVE;
      },
      this, nullptr);
  g_source_attach(source, loop_->context.get());
  g_source_unref(source);
}

int HeadlessApp::run() {
  g_main_context_push_thread_default(loop_->context.get());
  bool asked = false;
  {
    std::lock_guard lock(exit_mutex_);
    asked = exit_code_.has_value();
  }
  if (!asked) g_main_loop_run(loop_->loop.get());
  queue_.close();
  g_main_context_pop_thread_default(loop_->context.get());
  std::lock_guard lock(exit_mutex_);
  return *exit_code_;
}

bool HeadlessApp::run_on_main(std::function<void()> work) {
  return queue_.run_or_post(on_main_thread(), std::move(work));
}

void HeadlessApp::exit(int code) {
  {
    std::lock_guard lock(exit_mutex_);
    if (!exit_code_) exit_code_ = code;
  }
  if (!queue_.post([this] { g_main_loop_quit(loop_->loop.get()); })) end_process(code);
}

std::shared_ptr<Webview> HeadlessApp::webview(std::string_view label) {
  return label == kMainLabel ? main_view_ : nullptr;
}

void HeadlessApp::emit(std::string event, Json payload) {
  if (on_event_) on_event_(event, payload);
}

void HeadlessApp::emit_to(std::string_view label, std::string event, Json payload) {
  if (label == kMainLabel) emit(std::move(event), std::move(payload));
}

void HeadlessApp::spawn_task(std::function<void()> task) { pool_.post(std::move(task)); }

bool HeadlessApp::message_box_blocking(const MessageBox&) { return false; }

std::expected<std::filesystem::path, std::string> HeadlessApp::app_data_dir() const {
  return user_app_data_dir(context_.config.identifier);
}

int HeadlessApp::shows() const { return static_cast<const HeadlessWebview&>(*main_view_).shows.load(); }

Caller HeadlessApp::main_caller() {
  return Caller{.label = std::string(kMainLabel), .fills_window = true, .local_origin = true};
}

}  // namespace vp::shell
