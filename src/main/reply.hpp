// Shared steps of the command glue: text arguments read by key, and answers from a body's outcome.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "vp/fsops/errors.hpp"
#include "vp/shell/args.hpp"
#include "vp/shell/ipc.hpp"

namespace vp::main::reply {

inline void fail(shell::InvokeRequest& request, std::string text) {
  request.responder.respond(shell::reply_error(std::move(text)));
}

// Text arguments read by key in the given order; the first failure is answered and ends the command.
template <std::size_t N>
std::optional<std::array<std::string, N>> text_args(shell::InvokeRequest& request,
                                                    const std::array<std::string_view, N>& keys) {
  std::array<std::string, N> values;
  for (std::size_t i = 0; i < N; ++i) {
    auto value = shell::arg_string(request, keys[i]);
    if (!value) {
      fail(request, std::move(value.error()));
      return std::nullopt;
    }
    values[i] = std::move(*value);
  }
  return values;
}

// The body's value turned into a reply, or its error text.
template <class T, class ToReply>
void answer(shell::InvokeRequest& request, fsops::Outcome<T>&& outcome, ToReply&& to_reply) {
  if (!outcome) return fail(request, std::move(outcome.error().text));
  request.responder.respond(to_reply(std::move(*outcome)));
}

inline void answer_null(shell::InvokeRequest& request, fsops::Outcome<void>&& outcome) {
  if (!outcome) return fail(request, std::move(outcome.error().text));
  request.responder.respond(shell::Json(nullptr));
}

}  // namespace vp::main::reply
