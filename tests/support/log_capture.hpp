// Collects what the program writes to its log (GLib's message log, the program's domain) while it lives, and
// at which levels. It routes the log to GLib as the program does at start-up.
#pragma once

#include <glib.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "vp/os/log.hpp"
#include "vp/shell/linux_platform.hpp"

namespace vp::test {

class LogCapture {
 public:
  LogCapture()
      : domain_(shell::kLogDomain),
        handler_(g_log_set_handler(domain_.c_str(), static_cast<GLogLevelFlags>(G_LOG_LEVEL_MASK), &LogCapture::take,
                                   this)) {
    os::log::set_sink(&shell::log_to_glib);
  }
  ~LogCapture() { g_log_remove_handler(domain_.c_str(), handler_); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  [[nodiscard]] std::vector<std::string> messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
  }

  // The level of each message, in the same order.
  [[nodiscard]] std::vector<GLogLevelFlags> levels() const {
    std::lock_guard lock(mutex_);
    return levels_;
  }

  // Waits until a message equal to `message` has come, at most `timeout`.
  bool wait_for(const std::string& message, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] {
      for (const auto& m : messages_) {
        if (m == message) return true;
      }
      return false;
    });
  }

 private:
  static void take(const gchar*, GLogLevelFlags level, const gchar* message, gpointer self) {
    auto* capture = static_cast<LogCapture*>(self);
    std::lock_guard lock(capture->mutex_);
    capture->messages_.emplace_back(message);
    capture->levels_.push_back(static_cast<GLogLevelFlags>(level & G_LOG_LEVEL_MASK));
    capture->changed_.notify_all();
  }

  std::string domain_;
  guint handler_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> messages_;
  std::vector<GLogLevelFlags> levels_;
};

}  // namespace vp::test
