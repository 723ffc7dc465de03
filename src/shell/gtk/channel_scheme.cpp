// ipc://localhost/<command>: the command channel. Takes fetch POST requests of the built-in page only.
#include <libsoup/soup.h>

#include <charconv>
#include <optional>
#include <string>
#include <string_view>

#include "gtk_app.hpp"
#include "gtk_window.hpp"
#include "request_body.hpp"
#include "scheme_response.hpp"
#include "schemes.hpp"
#include "vp/encoding/encoding.hpp"
#include "vp/os/log.hpp"
#include "vp/shell/bridge.hpp"
#include "vp/shell/channel_key.hpp"
#include "vp/shell/glib.hpp"
#include "vp/shell/json.hpp"
#include "vp/shell/navigation.hpp"

namespace vp::shell {
namespace {

std::vector<std::pair<std::string, std::string>> cors_headers() {
  return {{"Access-Control-Allow-Origin", std::string(kAssetOrigin)}, {"Vary", "Origin"}};
}

SchemeResponse error_response(int status, const std::string& text) {
  const std::string body = dump_json(Json(text));
  return {.status = status,
          .content_type = "application/json",
          .body = Bytes(body.begin(), body.end()),
          .headers = cors_headers()};
}

SchemeResponse reply_response(Reply reply) {
  if (auto* bytes = std::get_if<Bytes>(&reply)) {
    return {.status = 200,
            .content_type = "application/octet-stream",
            .body = std::move(*bytes),
            .headers = cors_headers()};
  }
  if (auto* error = std::get_if<ErrorText>(&reply)) return error_response(400, error->text);
  const std::string body = dump_json(std::get<Json>(reply));
  return {.status = 200,
          .content_type = "application/json",
          .body = Bytes(body.begin(), body.end()),
          .headers = cors_headers()};
}

// A preflight of the page's fetch: content types and our x- headers are not plain CORS requests.
SchemeResponse preflight_response() {
  auto headers = cors_headers();
  headers.emplace_back("Access-Control-Allow-Methods", "POST");
  headers.emplace_back("Access-Control-Allow-Headers", "*");
  headers.emplace_back("Access-Control-Max-Age", "86400");
  return {.status = 204, .content_type = {}, .body = {}, .headers = std::move(headers)};
}

// A request's headers, with the channel key kept apart: no command needs it, so none sees it.
struct RequestHead {
  Headers headers;
  std::optional<std::string> key;  // the first one given
};

RequestHead request_head(WebKitURISchemeRequest* request) {
  RequestHead out;
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  if (headers == nullptr) return out;
  SoupMessageHeadersIter iter;
  soup_message_headers_iter_init(&iter, headers);
  const char* name = nullptr;
  const char* value = nullptr;
  while (soup_message_headers_iter_next(&iter, &name, &value)) {
    if (!encoding::equals_ignoring_ascii_case(name, kChannelKeyHeader)) {
      out.headers.add(name, value);
    } else if (!out.key) {
      out.key = value;
    }
  }
  return out;
}

constexpr std::string_view kRefused = "the command channel takes requests from the built-in page only";

// The page that sent the request must be the built-in page of one of our web views.
std::expected<std::shared_ptr<GtkWebviewWindow>, std::string> sender(GtkApp& app, WebKitURISchemeRequest* request,
                                                                     const Headers& headers) {
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  auto window = view != nullptr ? app.window_of(view) : nullptr;
  if (!window) return std::unexpected(std::string(kRefused));
  const char* page = webkit_web_view_get_uri(view);
  if (page == nullptr || !is_built_in_page(page)) return std::unexpected(std::string(kRefused));
  if (const std::string* origin = headers.find("Origin"); origin == nullptr || *origin != kAssetOrigin) {
    return std::unexpected(std::string(kRefused));
  }
  return window;
}

// Whether the request carries the channel's key, that is whether the bridge sent it. Compared in full
// whatever the first difference, so that the time taken tells nothing about the key.
bool from_bridge(const std::optional<std::string>& given) {
  const std::string_view key = channel_key();
  if (!given || given->size() != key.size()) return false;
  unsigned char differs = 0;
  for (std::size_t i = 0; i < key.size(); ++i) differs |= static_cast<unsigned char>((*given)[i] ^ key[i]);
  return differs == 0;
}

std::expected<std::string, std::string> command_name(WebKitURISchemeRequest* request) {
  const std::string malformed = "malformed command address";
  glib::Uri uri(g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_ENCODED, nullptr));
  if (!uri || g_strcmp0(g_uri_get_host(uri.get()), std::string(kHost).c_str()) != 0) return std::unexpected(malformed);
  const std::string path = g_uri_get_path(uri.get());
  if (path.size() < 2 || path.front() != '/') return std::unexpected(malformed);
  glib::Text decoded(g_uri_unescape_string(path.c_str() + 1, nullptr));
  if (!decoded) return std::unexpected(malformed);
  return std::string(decoded.get());
}

// The body's length as the bridge announces it; nothing when it does not, or not as a plain number.
std::optional<std::uint64_t> announced_length(const Headers& headers) {
  const std::string* text = headers.find(kBodyLengthHeader);
  if (text == nullptr || !encoding::is_ascii_number(*text)) return std::nullopt;
  std::uint64_t value = 0;
  const char* end = text->data() + text->size();
  if (std::from_chars(text->data(), end, value).ec != std::errc()) return std::nullopt;  // beyond 64 bits
  return value;
}

// What a command request brings besides its body.
struct Incoming {
  std::string name;
  Caller caller;
  Headers headers;
};

// Main thread: hands a request whose payload is known to the router, or answers why it has none.
void route_to_command(GtkApp& app, MainThreadRef<WebKitURISchemeRequest> request, Incoming incoming,
                      std::expected<Payload, std::string> payload) {
  expect_main_thread(app);
  if (!payload) {
    finish_scheme_request(request.get(), error_response(400, payload.error()));
    return;
  }
  std::weak_ptr<App> weak = app.shared_from_this();
  Responder responder([weak, request = std::move(request)](Reply reply) {
    // The answer may come from any thread; the request is finished on the main thread.
    if (auto app = weak.lock()) finish_on_main(*app, request, reply_response(std::move(reply)));
  });
  InvokeRequest invoke{
      .name = std::move(incoming.name),
      .payload = std::move(*payload),
      .headers = std::move(incoming.headers),
      .caller = std::move(incoming.caller),
      .responder = std::move(responder),
  };
  app.router().route(app.shared_from_this(), std::move(invoke));  // answers its own failures
}

// A body the bridge announces as this small is read at once, here.
constexpr std::uint64_t kInlineBodyBytes = 64 * 1024;

// Larger bodies never hold up the main thread: a raw one (a media type other than JSON) goes to the command
// unread, which reads it as it writes it, so an upload is not held in memory whole; any other is read and
// decoded on the pool. Only a request of the bridge gets here: WebKit hands over no Blob's body (asking for
// one ends the process), and the bridge never sends one.
void receive(GtkApp& app, WebKitURISchemeRequest* request, Incoming incoming) {
  const auto announced = announced_length(incoming.headers);
  auto self = std::static_pointer_cast<GtkApp>(app.shared_from_this());
  auto held = main_thread_ref(request, self);
  glib::Object<GInputStream> body(webkit_uri_scheme_request_get_http_body(request));
  // WebKit gives no stream for an empty body either; there is nothing to wait for then.
  if (!body || (announced && *announced <= kInlineBodyBytes)) {
    auto bytes = read_request_body(body.get(), announced);
    auto payload =
        bytes ? decode_payload(incoming.headers, std::move(*bytes)) : std::unexpected(std::move(bytes.error()));
    route_to_command(app, std::move(held), std::move(incoming), std::move(payload));
    return;
  }
  const std::string* type = incoming.headers.find("Content-Type");
  if (type != nullptr && !is_json_media_type(*type)) {
    Payload unread = std::make_unique<StreamBody>(main_thread_ref(body.get(), self), announced);
    route_to_command(app, std::move(held), std::move(incoming), std::move(unread));
    return;
  }
  app.spawn_task([self, held = std::move(held), stream = main_thread_ref(body.get(), self), announced,
                  incoming = std::move(incoming)]() mutable {
    auto payload = std::make_shared<std::expected<Payload, std::string>>(std::unexpected(std::string()));
    try {
      auto bytes = read_request_body(stream.get(), announced);
      *payload =
          bytes ? decode_payload(incoming.headers, std::move(*bytes)) : std::unexpected(std::move(bytes.error()));
    } catch (...) {
      // Answers the page (400) as a body that could not be read: the request has no responder yet.
      *payload = std::unexpected(failure_text(std::current_exception()));
    }
    const bool handed_over =
        self->run_on_main([self, held = std::move(held), incoming = std::move(incoming), payload]() mutable {
          route_to_command(*self, std::move(held), std::move(incoming), std::move(*payload));
        });
    // Only once the event loop has ended: the process is ending, and the request with it.
    if (!handed_over) os::log::ignored("hand a command to the main thread", "the event loop has ended");
  });
}

}  // namespace

void handle_channel_request(GtkApp& app, WebKitURISchemeRequest* request) {
  expect_main_thread(app);
  try {
    const std::string method = webkit_uri_scheme_request_get_http_method(request);
    auto [headers, key] = request_head(request);
    auto window = sender(app, request, headers);
    if (!window) {
      finish_scheme_request(request, error_response(403, window.error()));
      return;
    }
    if (method == "OPTIONS") {
      finish_scheme_request(request, preflight_response());
      return;
    }
    if (method != "POST") {
      finish_scheme_request(request, error_response(405, "the command channel takes POST requests only"));
      return;
    }
    // Refused before anything of its body is touched.
    if (!from_bridge(key)) {
      finish_scheme_request(request, error_response(403, "the command channel takes requests from the bridge only"));
      return;
    }
    auto name = command_name(request);
    if (!name) {
      finish_scheme_request(request, error_response(400, name.error()));
      return;
    }
    Caller caller{.label = (*window)->label(), .fills_window = (*window)->fills_window(), .local_origin = true};
    receive(app, request, Incoming{std::move(*name), std::move(caller), std::move(headers)});
  } catch (...) {
    // WebKit's callback on the main thread: answers the page (500) when the channel itself failed before
    // the command had a responder; once it has one, the command answers its own failures.
    finish_scheme_request(request, error_response(500, failure_text(std::current_exception())));
  }
}

}  // namespace vp::shell
