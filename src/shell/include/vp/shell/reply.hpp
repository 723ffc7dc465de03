// The one way a command's glue reads its text arguments and answers: arguments by key, in order, the first
// failure answered; a body's outcome answered as its value or its error text.
#pragma once

#include <array>
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "vp/shell/args.hpp"
#include "vp/shell/ipc.hpp"

namespace vp::shell::reply {

inline void fail(InvokeRequest& request, std::string text) { request.responder.respond(reply_error(std::move(text))); }

// Text arguments read by key in the given order; the first failure is answered and ends the command.
template <std::size_t N>
std::optional<std::array<std::string, N>> text_args(InvokeRequest& request,
                                                    const std::array<std::string_view, N>& keys) {
  std::array<std::string, N> values;
  for (std::size_t i = 0; i < N; ++i) {
    auto value = arg_string(request, keys[i]);
    if (!value) {
      fail(request, std::move(value.error()));
      return std::nullopt;
    }
    values[i] = std::move(*value);
  }
  return values;
}

// The body's value turned into a reply, or its error text.
template <class T, class Error, class ToReply>
void answer(InvokeRequest& request, std::expected<T, Error>&& outcome, ToReply&& to_reply) {
  if (!outcome) return fail(request, std::move(outcome.error()));
  request.responder.respond(to_reply(std::move(*outcome)));
}

// A value the JSON writer takes as it is (a JSON value, a text, a number, a boolean), or the error text.
template <class T, class Error>
void answer(InvokeRequest& request, std::expected<T, Error>&& outcome) {
  answer(request, std::move(outcome), [](T value) { return Reply(Json(std::move(value))); });
}

// null, or the error text.
template <class Error>
void answer_null(InvokeRequest& request, std::expected<void, Error>&& outcome) {
  if (!outcome) return fail(request, std::move(outcome.error()));
  request.responder.respond(Json(nullptr));
}

}  // namespace vp::shell::reply
