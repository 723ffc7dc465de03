/*
 * Header names match without regard to letter case, and the first match wins. A Responder answers
 * at most once: it takes its send function out before calling it, and one destroyed unanswered
 * sends an error.
 */
#include "vp/shell/ipc.hpp"

#include <algorithm>
#include <cctype>

namespace vp::shell {
namespace {

bool iequals(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](unsigned char x, unsigned char y) {
    return std::tolower(x) == std::tolower(y);
  });
}

}  // namespace

void Headers::add(std::string name, std::string value) { items_.emplace_back(std::move(name), std::move(value)); }

const std::string* Headers::find(std::string_view name) const {
  for (const auto& [key, value] : items_) {
    if (iequals(key, name)) return &value;
  }
  return nullptr;
}

Responder::Responder(Send send) : send_(std::move(send)) {}

Responder::~Responder() {
  if (send_) respond(reply_error("the command ended without an answer"));
}

void Responder::respond(Reply reply) {
  if (!send_) return;
  // Emptied before the call, so a nested respond returns at once.
  auto send = std::exchange(send_, nullptr);
  send(std::move(reply));
}

}  // namespace vp::shell
