// An application for the update tests: a GLib main loop on a thread of its own stands in for the main
// thread; emitted events, window requests and exit requests are recorded.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "vp/shell/app.hpp"

namespace vp::test {

struct Emitted {
  std::string event;
  shell::Json payload;
};

class FakeApp final : public shell::App {
 public:
  // Updater settings with one endpoint and that public key (base64 of a minisign public-key file).
  static shell::Context context_for(const std::string& endpoint, const std::string& pubkey,
                                    const std::string& version = "1.4.0");
  static std::shared_ptr<FakeApp> create(shell::Context context);
  ~FakeApp() override;

  const shell::Context& context() const override { return context_; }
  bool on_main_thread() const override { return true; }  // the test's thread plays the main thread
  bool run_on_main(std::function<void()> work) override;
  void exit(int code) override;
  std::shared_ptr<shell::Webview> webview(std::string_view label) override;
  void emit(std::string event, shell::Json payload) override;
  void spawn_task(std::function<void()> task) override;
  bool message_box_blocking(const shell::MessageBox&) override { return false; }
  std::expected<std::filesystem::path, std::string> app_data_dir() const override {
    return std::unexpected(std::string("no data folder in tests"));
  }

  // Test controls and records.
  void set_main_loop_gone(bool gone);  // run_on_main refuses work
  void set_has_window(bool has);
  [[nodiscard]] std::vector<Emitted> emitted() const;
  [[nodiscard]] std::vector<Emitted> emitted(const std::string& event) const;
  bool wait_for_event(const std::string& event, std::chrono::milliseconds timeout);
  [[nodiscard]] std::vector<std::string> window_requests() const;  // "unminimize", "show", "focus"
  [[nodiscard]] std::optional<int> wait_for_exit(std::chrono::milliseconds timeout);
  [[nodiscard]] std::chrono::steady_clock::time_point exit_time() const;
  void join_tasks();

  void record_window_request(std::string what);

 private:
  explicit FakeApp(shell::Context context);

  shell::Context context_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Emitted> emitted_;
  std::vector<std::string> window_requests_;
  std::optional<int> exit_code_;
  std::chrono::steady_clock::time_point exit_time_{};
  bool main_gone_ = false;
  bool has_window_ = true;
  std::vector<std::thread> tasks_;
  void* loop_ = nullptr;  // GMainLoop*
  std::thread main_thread_;
};

// Calls a facility command ("update|check") or a program command body and waits for its answer.
shell::Reply call_facility(shell::Facility& facility, const shell::AppHandle& app, const std::string& full_name,
                           shell::Json args, std::chrono::seconds timeout = std::chrono::seconds(60));

using Body = void (*)(const shell::AppHandle&, shell::InvokeRequest&);
shell::Reply call_body(Body body, const shell::AppHandle& app, const std::string& name, shell::Json args,
                       std::chrono::seconds timeout = std::chrono::seconds(60));

// The error text of a reply, or "" when it is not an error.
std::string error_of(const shell::Reply& reply);
// The JSON value of a reply, or a discarded value when it is not JSON.
shell::Json json_of(const shell::Reply& reply);

}  // namespace vp::test
