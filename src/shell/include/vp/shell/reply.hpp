// The one way a command's glue answers: a body's outcome as its value or its error text.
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

// The body's value turned into a reply, or its error text.
template <class T, class Error, class ToReply>
void answer(InvokeRequest& request, std::expected<T, Error>&& outcome, ToReply&& to_reply) {
  if (!outcome) return fail(request, std::move(outcome.error()));
  request.responder.respond(to_reply(std::move(*outcome)));
}

// A value the JSON writer takes (a JSON value, a text, a number, a boolean, or a type with a to_json of its
// own, as the file service's results have), or the error text.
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
