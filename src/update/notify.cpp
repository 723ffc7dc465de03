/*
 * Shows the update notification on behalf of a worker thread: notify_update packs the texts, the
 * program's naming and the click handler with a Sender, posts them to the main thread and waits on
 * a shared Channel. On the main thread the texts go through the toast XML round trip and then to
 * the notification service, whose result callback sends the outcome. Whichever comes first ends
 * the wait: an outcome, the Sender being destroyed without one, or the deadline.
 */
#include "vp/update/notify.hpp"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

#include "vp/shell/app_icon.hpp"
#include "vp/shell/notification.hpp"
#include "vp/update/toast.hpp"

namespace vp::update {
namespace {

// Whether the notification service took the notification, or why not.
using PostResult = std::expected<void, std::string>;

// A one-shot channel: at most one outcome; dropping the sender without one ends the wait too.
struct Channel {
  std::mutex mutex;
  std::condition_variable changed;
  std::optional<PostResult> outcome;
  bool sender_gone = false;
};

class Sender {
 public:
  explicit Sender(std::shared_ptr<Channel> channel) : channel_(std::move(channel)) {}
  Sender(Sender&&) noexcept = default;
  Sender& operator=(Sender&&) = delete;
  Sender(const Sender&) = delete;
  Sender& operator=(const Sender&) = delete;
  // Destroying an unsent Sender, when its last owner lets go without sending, marks the channel so
  // the waiter wakes at once instead of at the deadline.
  ~Sender() { finish(std::nullopt); }

  void send(PostResult outcome) { finish(std::move(outcome)); }

 private:
  void finish(std::optional<PostResult> outcome) {
    if (!channel_) return;
    // Moving the channel out makes finish act once per Sender; a moved-from Sender holds none, so
    // its destructor does nothing.
    auto channel = std::move(channel_);
    {
      std::lock_guard lock(channel->mutex);
      // The first outcome wins; a later one is ignored.
      if (!channel->outcome && outcome) channel->outcome = std::move(outcome);
      channel->sender_gone = true;
    }
    channel->changed.notify_all();
  }

  std::shared_ptr<Channel> channel_;
};

struct HandOver {
  std::shared_ptr<Sender> sender;
  shell::notification::Notification program;  // what names the program; the texts are set on the main thread
  std::string title;
  std::string body;
  ClickHandler on_click;
};

// The program's name, its icon and its desktop entry, which the install rules name after the package.
shell::notification::Notification naming_the_program(const shell::Context& context) {
  const std::string& name = context.package.package_name;
  return {.app_name = context.config.product_name,
          .app_icon = shell::app_icon::for_desktop(name, context.icon_png, context.config.identifier),
          .desktop_entry = name,
          .title = {},
          .body = {}};
}

// Main thread.
void show_update_toast(HandOver record) {
  const std::string xml = update_toast_text(record.title, record.body);
  auto texts = load_update_toast(xml);
  if (!texts) {
    record.sender->send(std::unexpected(texts.error()));
    return;
  }
  shell::notification::Notification notification = std::move(record.program);
  notification.title = std::move(texts->title);
  notification.body = std::move(texts->body);
  // The callback holds its own reference to the Sender, so the Sender stays alive after this
  // function returns, for as long as the service keeps the callback.
  shell::notification::show(std::move(notification), std::move(record.on_click),
                            [sender = record.sender](PostResult outcome) { sender->send(std::move(outcome)); });
}

}  // namespace

std::expected<bool, std::string> notify_update(const shell::AppHandle& app, std::string title, std::string body,
                                               ClickHandler on_click) {
  auto channel = std::make_shared<Channel>();
  HandOver record{std::make_shared<Sender>(channel), naming_the_program(app->context()), std::move(title),
                  std::move(body), std::move(on_click)};
  const bool handed_over = app->run_on_main(
      [record = std::make_shared<HandOver>(std::move(record))]() mutable { show_update_toast(std::move(*record)); });
  if (!handed_over) return std::unexpected(std::string(kMainThreadGone));
  const auto deadline = std::chrono::steady_clock::now() + kNotifyDeadline;

  std::unique_lock lock(channel->mutex);
  channel->changed.wait_until(lock, deadline, [&] { return channel->outcome.has_value() || channel->sender_gone; });
  // A timeout and a post the service refused both give false; only a task the main thread would
  // not take is an error.
  return channel->outcome.has_value() && channel->outcome->has_value();
}

}  // namespace vp::update
