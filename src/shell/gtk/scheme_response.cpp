#include "scheme_response.hpp"

#include <libsoup/soup.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <stdexcept>

#include "vp/os/glib.hpp"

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
  (void)app.run_on_main([request = std::move(request), response = std::move(response)]() mutable {
    finish_scheme_request(request.get(), std::move(response));
  });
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
  Bytes out;
  if (body == nullptr) return out;
  os::glib::ErrorSlot error;
  // Appends up to `n` bytes; answers false on a failed read.
  auto read_more = [&](std::size_t n, gsize& got) {
    const std::size_t at = out.size();
    out.resize(at + n);
    const gboolean ok = g_input_stream_read_all(body, out.data() + at, n, &got, nullptr, error.out());
    out.resize(at + got);
    return ok != FALSE;
  };
  try {
    // One buffer of the announced length (the one byte more finds a longer body without a second buffer);
    // then larger steps only while the body is still short of it. The page's word is taken up to a point:
    // a length far beyond any real message must not make the host touch that much memory up front.
    constexpr std::uint64_t kTrusted = 64 * 1024 * 1024;
    std::size_t step = announced ? static_cast<std::size_t>(std::min(*announced, kTrusted)) + 1 : 64 * 1024;
    for (;;) {
      gsize got = 0;
      if (!read_more(step, got)) return std::unexpected(std::string(error.message(kUnreadable)));
      if (got < step || (announced && out.size() > *announced)) break;
      step = std::max<std::size_t>(out.size(), 64 * 1024);
      if (announced) step = static_cast<std::size_t>(std::min<std::uint64_t>(step, *announced + 1 - out.size()));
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
