// Answering a request of one of the shell's custom schemes: private to the shell.
#pragma once

#include <webkit2/webkit2.h>

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vp/shell/app.hpp"
#include "vp/shell/ipc.hpp"

namespace vp::shell {

struct SchemeResponse {
  int status = 200;
  std::string content_type;
  Bytes body;
  std::vector<std::pair<std::string, std::string>> headers;
};

// Main thread. Finishes the request with the response; takes the body without copying it.
void finish_scheme_request(WebKitURISchemeRequest* request, SchemeResponse response);

// A reference to one of WebKit's objects that work on other threads may hold and copy; it is let go on the
// main thread, where the object lives (or not at all once the event loop has ended: the process is ending).
template <class T>
using Held = std::shared_ptr<T>;

// Main thread: a new such reference to `object`.
template <class T>
Held<T> hold(T* object, std::weak_ptr<App> app) {
  g_object_ref(object);
  return Held<T>(object, [app = std::move(app)](T* held) {
    if (auto owner = app.lock()) (void)owner->run_on_main([held] { g_object_unref(held); });
  });
}

// Any thread: finishes a held request on the main thread. Nothing happens once the application is gone.
void finish_on_main(App& app, Held<WebKitURISchemeRequest> request, SchemeResponse response);

// A request body left for its command to read, on whichever one thread runs it. WebKit's stream is let go
// on the main thread, where it lives. A body that ends before its announced length, or runs past it, is a
// failed read: a cut-off upload must never pass for a whole one.
class StreamBody final : public BodyReader {
 public:
  StreamBody(Held<GInputStream> stream, std::optional<std::uint64_t> announced)
      : stream_(std::move(stream)), remaining_(announced) {}

  std::expected<std::size_t, std::string> read(std::span<std::uint8_t> into) override;

 private:
  Held<GInputStream> stream_;
  std::optional<std::uint64_t> remaining_;
};

// Reads a request body to its end. A body of another length than announced fails (the read stops one byte
// past it); the memory it takes follows the bytes that arrive, not the length announced. Any thread, as long
// as nothing else reads the stream meanwhile; no stream is an empty body.
[[nodiscard]] std::expected<Bytes, std::string> read_request_body(GInputStream* body,
                                                                  std::optional<std::uint64_t> announced);

}  // namespace vp::shell
