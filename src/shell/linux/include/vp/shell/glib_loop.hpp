// The event loop of a GLib main context, for the applications of the shell: GTK's (the process's default
// context) or one of the loop's own.
#pragma once

#include <functional>
#include <memory>

#include "vp/shell/main_loop_app.hpp"

namespace vp::shell {

class GlibLoop final : public EventLoop {
 public:
  enum class Context {
    process_default,  // the one GTK turns
    // A context of the loop's own, the thread-default context of the thread that runs it while it runs,
    // so that the asynchronous GLib work begun there completes there.
    own,
  };

  explicit GlibLoop(Context context);
  ~GlibLoop() override;
  GlibLoop(const GlibLoop&) = delete;
  GlibLoop& operator=(const GlibLoop&) = delete;

  void wake(MainQueue& queue) override;
  void run() override;
  void quit() override;
  void on_end_request(std::function<void(int signal)> request) override;

 private:
  struct Native;
  std::unique_ptr<Native> native_;
};

// Checks, in debug and sanitizer builds, that the caller runs on the thread whose GLib main loop is turning:
// the main thread of the application, for code that has no application at hand.
void expect_glib_main_thread();

}  // namespace vp::shell
