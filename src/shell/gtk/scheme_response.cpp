/*
 * Turns a SchemeResponse into WebKit's answer to a custom-scheme request. finish_scheme_request
 * builds and sends the reply on the main thread, and finish_on_main lets any thread post that work
 * to the main loop. The body's bytes are handed to a GBytes that frees them once its last
 * reference goes, so the body is not copied.
 */
#include "scheme_response.hpp"

#include <libsoup/soup.h>

#include <memory>

#include "vp/os/log.hpp"
#include "vp/shell/glib.hpp"
#include "vp/shell/glib_loop.hpp"

namespace vp::shell {
namespace {

// Statuses not listed get the generic phrase, so a 401 goes out as "401 Error".
const char* reason_phrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 500: return "Internal Server Error";
    default: return "Error";
  }
}

}  // namespace

void finish_scheme_request(WebKitURISchemeRequest* request, SchemeResponse response) {
  expect_glib_main_thread();
  // The vector moves to the heap so its buffer stays put; data and size are read before release
  // hands ownership to the free function.
  auto body = std::make_unique<Bytes>(std::move(response.body));
  const gsize size = body->size();
  const void* data = body->data();
  glib::Bytes bytes(g_bytes_new_with_free_func(
      data, size, [](gpointer owned) { delete static_cast<Bytes*>(owned); }, body.release()));
  glib::Object<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));
  // The announced length is the body size, for example 0 for an empty 204 body.
  glib::Object<WebKitURISchemeResponse> reply(webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(size)));
  webkit_uri_scheme_response_set_status(reply.get(), static_cast<guint>(response.status),
                                        reason_phrase(response.status));
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  if (!response.content_type.empty())
    soup_message_headers_append(headers, "Content-Type", response.content_type.c_str());
  for (const auto& [name, value] : response.headers) soup_message_headers_append(headers, name.c_str(), value.c_str());
  webkit_uri_scheme_response_set_http_headers(reply.get(), headers);  // takes the headers
  // An empty content type adds neither the header nor the reply's type.
  if (!response.content_type.empty()) {
    webkit_uri_scheme_response_set_content_type(reply.get(), response.content_type.c_str());
  }
  webkit_uri_scheme_request_finish_with_response(request, reply.get());
}

void finish_on_main(App& app, MainThreadRef<WebKitURISchemeRequest> request, SchemeResponse response) {
  // The task holds the request reference, so the request stays alive until it is finished on the
  // main thread.
  const bool handed_over = app.run_on_main([request = std::move(request), response = std::move(response)]() mutable {
    finish_scheme_request(request.get(), std::move(response));
  });
  // Only once the event loop has ended: the process is ending, and the request with it.
  if (!handed_over) os::log::ignored("hand an answer to the main thread", "the event loop has ended");
}

}  // namespace vp::shell
