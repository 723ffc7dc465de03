// An application without a window: the constructing thread is the main thread; run() turns a GLib main
// loop of its own there (so that asynchronous GLib work of the commands completes) until exit() is asked
// for. vp-invoke and the tests run commands on it.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "vp/shell/app.hpp"
#include "vp/shell/main_queue.hpp"
#include "vp/shell/task_pool.hpp"

namespace vp::shell {

class HeadlessApp final : public App {
 public:
  using EventSink = std::function<void(const std::string& event, const Json& payload)>;

  // The constructing thread is the main thread. The web view "main" fills a window and shows at once.
  static std::shared_ptr<HeadlessApp> create(Context context, EventSink on_event = {});
  ~HeadlessApp() override;

  // Main thread: runs posted work until exit() is asked for, then answers the exit code.
  int run();

  const Context& context() const override { return context_; }
  bool on_main_thread() const override { return std::this_thread::get_id() == main_thread_; }
  bool run_on_main(std::function<void()> work) override;
  void exit(int code) override;
  std::shared_ptr<Webview> webview(std::string_view label) override;
  void emit(std::string event, Json payload) override;
  void emit_to(std::string_view label, std::string event, Json payload) override;  // "main" only
  void spawn_task(std::function<void()> task) override;
  bool message_box_blocking(const MessageBox& box) override;  // no one to ask: Cancel
  std::expected<std::filesystem::path, std::string> app_data_dir() const override;

  // How often the web view "main" was shown.
  [[nodiscard]] int shows() const;

  // The caller the requests of this application come from: the web view "main" of the built-in page.
  [[nodiscard]] static Caller main_caller();

 private:
  HeadlessApp(Context context, EventSink on_event);
  void wake();

  Context context_;
  EventSink on_event_;
  std::thread::id main_thread_;
  struct Loop;
  std::unique_ptr<Loop> loop_;
  std::mutex exit_mutex_;
  std::optional<int> exit_code_;
  MainQueue queue_;
  TaskPool pool_;
  std::shared_ptr<Webview> main_view_;
};

}  // namespace vp::shell
