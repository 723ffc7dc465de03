// The application handle and the builder: what the program and the facilities see of the shell.
#pragma once

#include <cassert>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "vp/shell/context.hpp"
#include "vp/shell/ipc.hpp"

namespace vp::shell {

class App;
using AppHandle = std::shared_ptr<App>;

// A web view of the application. Requests marked "request_" are handed to the main thread and not awaited;
// they answer whether the hand-over worked.
class Webview {
 public:
  virtual ~Webview() = default;
  [[nodiscard]] virtual std::string label() const = 0;
  [[nodiscard]] virtual bool fills_window() const = 0;
  // Main thread only: shows the window now.
  virtual std::expected<void, std::string> show() = 0;
  virtual bool request_show() = 0;
  virtual bool request_unminimize() = 0;
  virtual bool request_focus() = 0;
};

enum class MessageKind { info, warning, error };

struct MessageBox {
  std::string title;
  std::string text;
  MessageKind kind = MessageKind::info;
  bool ok_cancel = false;  // OK and Cancel; otherwise OK alone
};

// Copyable, sendable handle to the running application. Every member may be called from any thread
// unless it says otherwise.
class App : public std::enable_shared_from_this<App> {
 public:
  virtual ~App() = default;

  [[nodiscard]] virtual const Context& context() const = 0;

  // True on the main thread, the one that runs the event loop.
  [[nodiscard]] virtual bool on_main_thread() const = 0;

  // Runs the work on the main thread (at once when the caller is the main thread). False when the
  // event loop has ended and the work was dropped.
  virtual bool run_on_main(std::function<void()> work) = 0;

  // Ends the event loop with that exit code; after the loop has ended, ends the process directly.
  virtual void exit(int code) = 0;

  // Ends the event loop as exit(0) does. The desktop shell then, once its windows are closed and the file
  // writes in flight have finished, replaces the process with a new run of its executable, without
  // arguments; only when that fails does the process end, with the exit code asked for first. An
  // application without a desktop shell just ends.
  virtual void restart() { exit(0); }

  // The web view of that label, or nullptr.
  [[nodiscard]] virtual std::shared_ptr<Webview> webview(std::string_view label) = 0;

  // Delivers an event to the page's listeners of that name.
  virtual void emit(std::string event, Json payload) = 0;

  // Delivers an event to the listeners of that name in the web view of that label only. An application
  // without web views of its own delivers nowhere. (By value, as the overriders keep what they get.)
  // NOLINTNEXTLINE(performance-unnecessary-value-param)
  virtual void emit_to(std::string_view /*label*/, std::string /*event*/, Json /*payload*/) {}

  // Runs a task on the thread pool.
  virtual void spawn_task(std::function<void()> task) = 0;

  // Not on the main thread: shows a message box without an owner window and waits for it. True for OK;
  // false for Cancel, Esc or the close button.
  virtual bool message_box_blocking(const MessageBox& box) = 0;

  // The per-user data folder of the application (the user data folder joined with the identifier).
  [[nodiscard]] virtual std::expected<std::filesystem::path, std::string> app_data_dir() const = 0;
};

// Checks a main-thread contract in debug and sanitizer builds.
inline void expect_main_thread([[maybe_unused]] const App& app) { assert(app.on_main_thread()); }

// A group of the shell's own commands ("dialog", "update", "process", ...). The shell checks every call
// against the permission table before it reaches handle().
class Facility {
 public:
  virtual ~Facility() = default;
  [[nodiscard]] virtual std::string_view name() const = 0;
  // Scripts added to every page at document start, after the bridge.
  [[nodiscard]] virtual std::vector<std::string> page_scripts() const { return {}; }
  // Called on the main thread with the command part of the name ("check" for "update|check").
  virtual void handle(const AppHandle& app, std::string_view command, InvokeRequest request) = 0;
};

// The program's handler for every command that is not the shell's own. Called on the main thread;
// false means the name is unknown ("Command <name> not found").
using CommandHandler = std::function<bool(const AppHandle&, InvokeRequest&)>;
using SetupHook = std::function<std::expected<void, std::string>(const AppHandle&)>;

}  // namespace vp::shell
