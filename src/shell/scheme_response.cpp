/*
 * Turns a SchemeResponse into WebKit's reply for a custom-scheme request, and reads a request body
 * into memory. finish_scheme_request moves the body bytes into a GBytes wrapped by an input
 * stream, sets the status, headers and content type, finishes the request, and drops its own
 * references. read_request_body drains a GInputStream in fixed chunks until a short read, and
 * turns allocation failure into an error text.
 */
#include "scheme_response.hpp"

#include <libsoup/soup.h>

#include <cstdint>
#include <memory>
#include <new>
#include <stdexcept>

namespace vp::shell {
namespace {

// Only these status codes have their own phrase. Any other code, for example 302, is sent with
// "Error".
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
  // The body moves to the heap so that the GBytes can point at its data without a copy. The free
  // function deletes the Bytes when the last reference to the GBytes drops.
  auto body = std::make_unique<Bytes>(std::move(response.body));
  const gsize size = body->size();
  const void* data = body->data();
  GBytes* bytes = g_bytes_new_with_free_func(data, size, [](gpointer owned) { delete static_cast<Bytes*>(owned); },
                                             body.release());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  // The memory stream holds its own reference to the bytes, so releasing this one keeps the data
  // alive for as long as the stream lives.
  g_bytes_unref(bytes);

  WebKitURISchemeResponse* reply = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
  g_object_unref(stream);
  webkit_uri_scheme_response_set_status(reply, static_cast<guint>(response.status), reason_phrase(response.status));
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  if (!response.content_type.empty()) soup_message_headers_append(headers, "Content-Type", response.content_type.c_str());
  for (const auto& [name, value] : response.headers) soup_message_headers_append(headers, name.c_str(), value.c_str());
  webkit_uri_scheme_response_set_http_headers(reply, headers);  // takes the headers
  // When a content type is given, it goes out both as a header and through WebKit's own setter.
  if (!response.content_type.empty()) webkit_uri_scheme_response_set_content_type(reply, response.content_type.c_str());
  webkit_uri_scheme_request_finish_with_response(request, reply);
  g_object_unref(reply);
}

std::expected<Bytes, std::string> read_request_body(GInputStream* body, std::optional<std::uint64_t> announced) {
  Bytes out;
  if (body == nullptr) return out;
  try {
    // One allocation when the length is known; the reads land in the buffer without zero-filling it first.
    if (announced) out.reserve(static_cast<std::size_t>(*announced));
    constexpr gsize kChunk = 256 * 1024;
    auto chunk = std::make_unique<std::uint8_t[]>(kChunk);
    GError* error = nullptr;
    for (;;) {
      gsize got = 0;
      // g_input_stream_read_all fills the whole chunk unless it reaches the end or fails, so a
      // short read marks the end. Example: a 600 KiB body reads 256, 256 and then 88 KiB and
      // stops. An exactly 512 KiB body needs a third read that returns 0.
      const gboolean ok = g_input_stream_read_all(body, chunk.get(), kChunk, &got, nullptr, &error);
      out.insert(out.end(), chunk.get(), chunk.get() + got);
      if (!ok) {
        std::string text = error != nullptr ? error->message : "the request body could not be read";
        g_clear_error(&error);
        return std::unexpected(std::move(text));
      }
      if (got < kChunk) break;
    }
  } catch (const std::bad_alloc&) {
    return std::unexpected(std::string("the request body is too large to hold in memory"));
  } catch (const std::length_error&) {
    return std::unexpected(std::string("the request body is too large to hold in memory"));
  }
  return out;
}

}  // namespace vp::shell
