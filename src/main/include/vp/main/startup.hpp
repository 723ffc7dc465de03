// The start-up of the main window: created hidden, shown once when the page reports that it has rendered.
// Start-up owns one Startup and hands it to the watchdog and to the handshake's handler.
#pragma once

#include <atomic>
#include <memory>

#include "vp/shell/app.hpp"

namespace vp::main {

class Startup {
 public:
  // Read by the watchdog on its own thread.
  [[nodiscard]] bool page_ready() const { return page_ready_.load(); }
  // Set once by startup_ready, after the main window was shown.
  void mark_page_ready() { page_ready_.store(true); }

 private:
  std::atomic<bool> page_ready_{false};
};

// The web view labelled "main" when it fills a whole window, else nullptr.
[[nodiscard]] std::shared_ptr<shell::Webview> main_window(const shell::AppHandle& app);

}  // namespace vp::main
