// Shared steps of the command glue: text arguments read by key, and answers from a body's outcome.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "vp/fsops/errors.hpp"
#include "vp/fsops/request.hpp"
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

// Runs a raw-body command's body on what it sees of the request: the bytes at hand, or the unread body,
// which the body then reads as it writes.
template <class Body>
auto with_raw_request(shell::InvokeRequest& request, Body&& body) {
  fsops::RawRequest raw{.body = std::get_if<shell::Bytes>(&request.payload), .headers = &request.headers.items()};
  fsops::ChunkSource source;
  if (auto* unread = std::get_if<std::unique_ptr<shell::BodyReader>>(&request.payload)) {
    source = [reader = unread->get()](std::span<std::uint8_t> into) -> fsops::Outcome<std::size_t> {
      auto got = reader->read(into);
      if (!got) return std::unexpected(fsops::coded_error(fsops::Code::IO, "read request body: " + got.error()));
      return *got;
    };
    raw.source = &source;
  }
  return body(raw);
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
