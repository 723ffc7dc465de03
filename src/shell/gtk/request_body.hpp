// Reading the body of a request of the command channel: private to the shell.
#pragma once

#include <gio/gio.h>

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>

#include "main_thread_ref.hpp"
#include "vp/shell/ipc.hpp"

namespace vp::shell {

// A request body left for its command to read, on whichever one thread runs it. WebKit's stream is let go
// on the main thread, where it lives. A body that ends before its announced length, or runs past it, is a
// failed read: a cut-off upload must never pass for a whole one.
class StreamBody final : public BodyReader {
 public:
  StreamBody(MainThreadRef<GInputStream> stream, std::optional<std::uint64_t> announced)
      : stream_(std::move(stream)), remaining_(announced) {}

  std::expected<std::size_t, std::string> read(std::span<std::uint8_t> into) override;

 private:
  MainThreadRef<GInputStream> stream_;
  std::optional<std::uint64_t> remaining_;
};

// Reads a request body to its end. A body of another length than announced fails (the read stops one byte
// past it); the memory it takes follows the bytes that arrive, not the length announced. Any thread, as long
// as nothing else reads the stream meanwhile; no stream is an empty body.
[[nodiscard]] std::expected<Bytes, std::string> read_request_body(GInputStream* body,
                                                                  std::optional<std::uint64_t> announced);

}  // namespace vp::shell
