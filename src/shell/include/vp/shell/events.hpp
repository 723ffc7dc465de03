// The page's event listeners, and the event facility that keeps them ("event|listen", "event|unlisten",
// "event|emit", "event|emit_to").
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "vp/shell/app.hpp"

namespace vp::shell {

// Delivered to a window's page instead of closing the window, while the page listens to it.
inline constexpr std::string_view kCloseRequestedEvent = "shell://close-requested";

// Which web view listens to which event, by the handler number its page chose. Any thread.
class EventRegistry {
 public:
  void add(std::string_view webview, std::string_view event, std::int64_t id);
  void remove(std::string_view webview, std::string_view event, std::int64_t id);
  // A page that loads anew has lost its handlers.
  void forget_webview(std::string_view webview);
  [[nodiscard]] bool listens(std::string_view webview, std::string_view event) const;

 private:
  struct Listener {
    std::string webview, event;
    std::int64_t id;
  };
  mutable std::mutex mutex_;
  std::vector<Listener> listeners_;
};

[[nodiscard]] std::unique_ptr<Facility> make_event_facility(std::shared_ptr<EventRegistry> registry);

// The script that hands an event to the page's bridge.
[[nodiscard]] std::string event_dispatch_script(std::string_view event, const Json& payload);

}  // namespace vp::shell
