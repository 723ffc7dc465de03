#include "scheme_response.hpp"

#include <libsoup/soup.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>

#include "vp/os/glib.hpp"
#include "vp/os/log.hpp"

namespace vp::shell {
namespace {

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

constexpr char kLengthMismatch[] = "the request body does not match its announced length";
constexpr char kUnreadable[] = "the request body could not be read";
constexpr char kTooLarge[] = "the request body is too large to hold in memory";

}  // namespace

void finish_scheme_request(WebKitURISchemeRequest* request, SchemeResponse response) {
  auto body = std::make_unique<Bytes>(std::move(response.body));
  const gsize size = body->size();
  const void* data = body->data();
  os::glib::Bytes bytes(g_bytes_new_with_free_func(
      data, size, [](gpointer owned) { delete static_cast<Bytes*>(owned); }, body.release()));
  os::glib::Object<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));
  os::glib::Object<WebKitURISchemeResponse> reply(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(size)));
  webkit_uri_scheme_response_set_status(reply.get(), static_cast<guint>(response.status),
                                        reason_phrase(response.status));
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  if (!response.content_type.empty())
    soup_message_headers_append(headers, "Content-Type", response.content_type.c_str());
  for (const auto& [name, value] : response.headers) soup_message_headers_append(headers, name.c_str(), value.c_str());
  webkit_uri_scheme_response_set_http_headers(reply.get(), headers);  // takes the headers
  if (!response.content_type.empty()) {
    webkit_uri_scheme_response_set_content_type(reply.get(), response.content_type.c_str());
  }
  webkit_uri_scheme_request_finish_with_response(request, reply.get());
}

void finish_on_main(App& app, Held<WebKitURISchemeRequest> request, SchemeResponse response) {
  const bool handed_over = app.run_on_main([request = std::move(request), response = std::move(response)]() mutable {
    finish_scheme_request(request.get(), std::move(response));
  });
  // Only once the event loop has ended: the process is ending, and the request with it.
  if (!handed_over) os::log::ignored("hand an answer to the main thread", "the event loop has ended");
}

std::expected<std::size_t, std::string> StreamBody::read(std::span<std::uint8_t> into) {
  gsize got = 0;
  os::glib::ErrorSlot error;
  if (!g_input_stream_read_all(stream_.get(), into.data(), into.size(), &got, nullptr, error.out())) {
    return std::unexpected(std::string(error.message(kUnreadable)));
  }
  if (remaining_) {
    const bool ended = got < into.size();
    if (got > *remaining_ || (ended && got != *remaining_)) return std::unexpected(std::string(kLengthMismatch));
    *remaining_ -= got;
  }
  return got;
}

std::expected<Bytes, std::string> read_request_body(GInputStream* body, std::optional<std::uint64_t> announced) {
  if (body == nullptr) {
    if (announced && *announced != 0) return std::unexpected(std::string(kLengthMismatch));
    return Bytes();
  }
  // The read stops one byte past the announced length, which finds a longer body.
  constexpr std::uint64_t kNone = std::numeric_limits<std::uint64_t>::max();
  const std::uint64_t limit = announced && *announced < kNone ? *announced + 1 : kNone;
  constexpr std::size_t kFirstStep = 64 * 1024;
  Bytes out;
  os::glib::ErrorSlot error;
  try {
    // Room for the announced length is set aside once, so that an honest body is read into one buffer
    // without a copy. Setting it aside touches no memory: only the bytes that arrive are, a step at a time
    // (each step as large as what came so far), so a length far beyond the body costs next to nothing.
    // Beyond a length that no real message reaches, the buffer grows as the body comes.
    constexpr std::uint64_t kSetAside = 64 * 1024 * 1024;
    if (announced) out.reserve(static_cast<std::size_t>(std::min(limit, kSetAside)));
    while (out.size() < limit) {
      const std::size_t at = out.size();
      const auto step = static_cast<std::size_t>(std::min<std::uint64_t>(limit - at, std::max(at, kFirstStep)));
      out.resize(at + step);
      gsize got = 0;
      const gboolean ok = g_input_stream_read_all(body, out.data() + at, step, &got, nullptr, error.out());
      out.resize(at + got);
      if (!ok) return std::unexpected(std::string(error.message(kUnreadable)));
      if (got < step) break;  // the end of the body
    }
  } catch (const std::bad_alloc&) {
    return std::unexpected(std::string(kTooLarge));
  } catch (const std::length_error&) {
    return std::unexpected(std::string(kTooLarge));
  }
  if (announced && out.size() != *announced) return std::unexpected(std::string(kLengthMismatch));
  return out;
}

}  // namespace vp::shell
