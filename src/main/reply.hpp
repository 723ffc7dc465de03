// The program's command glue: the shell's one way of reading arguments and answering, and what the file
// service's raw-body commands see of their request.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <variant>

#include "vp/fsops/errors.hpp"
#include "vp/fsops/request.hpp"
#include "vp/shell/ipc.hpp"
#include "vp/shell/reply.hpp"

namespace vp::main::reply {

using shell::reply::answer;
using shell::reply::answer_null;
using shell::reply::fail;
using shell::reply::text_args;

// Runs a raw-body command's body on what it sees of the request: the bytes at hand, or the unread body,
// which the body then reads as it writes.
template <class Body>
auto with_raw_request(shell::InvokeRequest& request, Body&& body) {
  fsops::RawRequest raw{.body = std::get_if<shell::Bytes>(&request.payload), .headers = &request.headers.items()};
  os::ByteSource source;
  if (auto* unread = std::get_if<std::unique_ptr<shell::BodyReader>>(&request.payload)) {
    source = [reader = unread->get()](std::span<std::uint8_t> into) -> os::Result<std::size_t> {
      auto got = reader->read(into);
      if (!got) return std::unexpected(os::error_fixed("read request body: " + got.error()));
      return *got;
    };
    raw.source = &source;
  }
  return body(raw);
}

}  // namespace vp::main::reply
