// One call of the page over the command channel, and its answer.
#pragma once

#include <cstdint>
#include <exception>
#include <expected>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace vp::shell {

using Bytes = std::vector<std::uint8_t>;
using Json = nlohmann::ordered_json;

// Request headers; names compare without regard to ASCII letter case.
class Headers {
 public:
  void add(std::string name, std::string value);
  // The first header of that name (compared without regard to ASCII letter case), or nullptr.
  [[nodiscard]] const std::string* find(std::string_view name) const;
  [[nodiscard]] const std::vector<std::pair<std::string, std::string>>& items() const { return items_; }

 private:
  std::vector<std::pair<std::string, std::string>> items_;  // names and values as they came
};

// A raw body read as it is used, so that an upload is never held in memory whole. One thread at a time
// reads it.
class BodyReader {
 public:
  virtual ~BodyReader() = default;
  // Fills the start of `into` with the next bytes and answers how many; 0 at the end.
  [[nodiscard]] virtual std::expected<std::size_t, std::string> read(std::span<std::uint8_t> into) = 0;
};

// Named arguments (a JSON object), a raw body at hand, or a raw body still to be read.
using Payload = std::variant<Json, Bytes, std::unique_ptr<BodyReader>>;

// What a request body carries: named arguments when its media type is JSON (an empty body, or no body and
// no media type, is no arguments), raw bytes otherwise. Fails with the reason when the JSON is unusable.
[[nodiscard]] std::expected<Payload, std::string> decode_payload(const Headers& headers, Bytes body);

// True for "application/json" with or without parameters, in any letter case.
[[nodiscard]] bool is_json_media_type(std::string_view content_type);

struct ErrorText {
  std::string text;
};

// What a call answers: a JSON value, raw bytes, or an error text (sent to the page as a JSON string).
using Reply = std::variant<Json, Bytes, ErrorText>;

inline Reply reply_error(std::string text) { return ErrorText{std::move(text)}; }

// What the page is told when an exception escapes a command, instead of the program ending.
[[nodiscard]] std::string failure_text(const std::exception_ptr& failure);

// Answers one call exactly once, from any thread; later answers are ignored.
class Responder {
 public:
  using Send = std::function<void(Reply)>;
  Responder() = default;
  explicit Responder(Send send);
  Responder(Responder&&) noexcept = default;
  Responder& operator=(Responder&&) noexcept = default;
  Responder(const Responder&) = delete;
  Responder& operator=(const Responder&) = delete;
  ~Responder();  // an unanswered call is answered with an error rather than left hanging

  void respond(Reply reply);
  [[nodiscard]] bool answered() const { return !send_; }

 private:
  Send send_;
};

// The web view that made the call.
struct Caller {
  std::string label;          // the web view's label ("main")
  bool fills_window = false;  // the web view is the whole content of a window
  bool local_origin = false;  // the page came from the built-in assets
};

struct InvokeRequest {
  std::string name;
  Payload payload;
  Headers headers;
  Caller caller;
  Responder responder;
};

// Runs a command's body, on whichever thread it runs: what the body throws becomes the call's answer, the
// failure text. The one place where a failure turns into the page's answer; nothing escapes it.
void answer_failures(Responder& responder, const std::function<void()>& body) noexcept;

}  // namespace vp::shell
