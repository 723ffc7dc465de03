// The update notification: posted on the main thread, awaited by the command for at most 5 s.
#pragma once

#include <chrono>
#include <expected>
#include <functional>
#include <string>

#include "vp/shell/app.hpp"

namespace vp::update {

// The text of a failed hand-over to the main thread.
inline constexpr std::string_view kMainThreadGone = "the application's event loop has ended";

inline constexpr std::chrono::seconds kNotifyDeadline{5};

// Runs on the thread of the notification system's click report (the main thread here).
using ClickHandler = std::function<void()>;

// Hands the notification to the main thread and waits for its outcome: true only when it was posted
// within the deadline. Fails only when the hand-over was refused. Not to be called on the main thread.
[[nodiscard]] std::expected<bool, std::string> notify_update(const shell::AppHandle& app, std::string title,
                                                             std::string body, ClickHandler on_click);

}  // namespace vp::update
