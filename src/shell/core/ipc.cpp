/*
 * Carries a command's request and reply across the IPC boundary: header lookup, payload decoding,
 * failure texts and the Responder that sends the answer. A Responder holds a send function that
 * respond uses once and then clears, so later calls do nothing. Destroying a Responder that never
 * answered sends an error reply. answer_failures runs a command body and turns any exception it
 * throws into an error reply.
 */
#include "vp/shell/ipc.hpp"

#include <new>
#include <stdexcept>

#include "vp/encoding/encoding.hpp"
#include "vp/shell/ignored.hpp"
#include "vp/shell/json.hpp"

namespace vp::shell {

void Headers::add(std::string name, std::string value) { items_.emplace_back(std::move(name), std::move(value)); }

// Returns the first header whose name matches ignoring ASCII case; later headers of the same name
// are never found.
const std::string* Headers::find(std::string_view name) const {
  for (const auto& [key, value] : items_) {
    if (encoding::equals_ignoring_ascii_case(key, name)) return &value;
  }
  return nullptr;
}

bool is_json_media_type(std::string_view content_type) {
  // The media type is what comes before any parameter, without the blanks around it.
  content_type = content_type.substr(0, content_type.find(';'));
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!content_type.empty() && blank(content_type.front())) content_type.remove_prefix(1);
  while (!content_type.empty() && blank(content_type.back())) content_type.remove_suffix(1);
  return encoding::equals_ignoring_ascii_case(content_type, "application/json");
}

// With a JSON content type an empty body gives {} and any other body is parsed; e.g.
// "Application/JSON; charset=utf-8" counts as JSON.
std::expected<Payload, std::string> decode_payload(const Headers& headers, Bytes body) {
  const std::string* type = headers.find("Content-Type");
  if (type != nullptr && is_json_media_type(*type)) {
    if (body.empty()) return Json::object();
    auto args = parse_json(std::string_view(reinterpret_cast<const char*>(body.data()), body.size()));
    if (!args) return std::unexpected("the command's arguments are " + describe(args.error()));
    return std::move(*args);
  }
  // No content type with an empty body also gives {}; any other body, including one with a
  // non-JSON type, is passed on as bytes.
  if (type == nullptr && body.empty()) return Json::object();
  return body;
}

std::string failure_text(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::bad_alloc&) {
    return "the command ran out of memory";
  } catch (const std::exception& e) {
    return std::string("the command failed: ") + e.what();
  } catch (...) {
    return "the command failed";
  }
}

Responder::Responder(Send send) : send_(std::move(send)) {}

Responder::~Responder() {
  if (send_) respond(reply_error("the command ended without an answer"));
}

void Responder::respond(Reply reply) {
  if (!send_) return;
  // send_ is cleared before the call, so a second respond, including the destructor's, sends
  // nothing.
  auto send = std::exchange(send_, nullptr);
  send(std::move(reply));
}

// If the body had already handed the responder on, respond here does nothing.
void answer_failures(Responder& responder, const std::function<void()>& body) noexcept {
  try {
    body();
  } catch (...) {
    // Answers the page: a responder already handed on answers by itself when released.
    try {
      responder.respond(reply_error(failure_text(std::current_exception())));
    } catch (...) {
      note_ignored_exception("answer a command that failed");  // not even that (out of memory)
    }
  }
}

}  // namespace vp::shell
