// ipc://localhost/<command>: the command channel. Takes fetch POST requests of the built-in page only.
#include <libsoup/soup.h>

#include <cstring>
#include <string>

#include "gtk_app.hpp"
#include "gtk_window.hpp"
#include "scheme_response.hpp"
#include "schemes.hpp"
#include "vp/shell/bridge.hpp"

namespace vp::shell {
namespace {

// Every answer, errors and preflight included, allows only the built-in page's origin; Vary:
// Origin keeps a cache from reusing it for another origin.
std::vector<std::pair<std::string, std::string>> cors_headers() {
  return {{"Access-Control-Allow-Origin", std::string(kAssetOrigin)}, {"Vary", "Origin"}};
}

SchemeResponse error_response(int status, const std::string& text) {
  // The error text goes out as a JSON string, so bad becomes "bad" in the body.
  const std::string body = Json(text).dump();
  return {.status = status, .content_type = "application/json", .body = Bytes(body.begin(), body.end()),
          .headers = cors_headers()};
}

SchemeResponse reply_response(Reply reply) {
  // Bytes go back raw as octet-stream with 200, an ErrorText as a 400 JSON error, and anything
  // else is taken as Json and dumped with 200.
  if (auto* bytes = std::get_if<Bytes>(&reply)) {
    return {.status = 200, .content_type = "application/octet-stream", .body = std::move(*bytes),
            .headers = cors_headers()};
  }
  if (auto* error = std::get_if<ErrorText>(&reply)) return error_response(400, error->text);
  const std::string body = std::get<Json>(reply).dump();
  return {.status = 200, .content_type = "application/json", .body = Bytes(body.begin(), body.end()),
          .headers = cors_headers()};
}

// A preflight of the page's fetch: content types and our x- headers are not plain CORS requests.
SchemeResponse preflight_response() {
  auto headers = cors_headers();
  headers.emplace_back("Access-Control-Allow-Methods", "POST");
  // Any request header is allowed, and the browser may cache this answer for a day (86400
  // seconds).
  headers.emplace_back("Access-Control-Allow-Headers", "*");
  headers.emplace_back("Access-Control-Max-Age", "86400");
  return {.status = 204, .content_type = {}, .body = {}, .headers = std::move(headers)};
}

Headers request_headers(WebKitURISchemeRequest* request) {
  Headers out;
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  // Without headers the set stays empty, which then fails the Origin check in sender.
  if (headers == nullptr) return out;
  SoupMessageHeadersIter iter;
  soup_message_headers_iter_init(&iter, headers);
  const char* name = nullptr;
  const char* value = nullptr;
  while (soup_message_headers_iter_next(&iter, &name, &value)) out.add(name, value);
  return out;
}

// substr clamps to the text's length, so a text shorter than the prefix simply compares unequal.
bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// The page that sent the request must be the built-in page of one of our web views.
std::expected<std::shared_ptr<GtkWebviewWindow>, std::string> sender(GtkApp& app, WebKitURISchemeRequest* request,
                                                                     const Headers& headers) {
  static const std::string kRefused = "the command channel takes requests from the built-in page only";
  // Three checks must all pass: the web view belongs to one of the app's windows, its current page
  // lies under the asset origin followed by a slash, and the Origin header equals that origin
  // exactly; each failure gives the same text.
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  auto window = view != nullptr ? app.window_of(view) : nullptr;
  if (!window) return std::unexpected(kRefused);
  const char* page = webkit_web_view_get_uri(view);
  if (page == nullptr || !starts_with(page, std::string(kAssetOrigin) + "/")) return std::unexpected(kRefused);
  if (const std::string* origin = headers.find("Origin"); origin == nullptr || *origin != kAssetOrigin) {
    return std::unexpected(kRefused);
  }
  return window;
}

std::expected<std::string, std::string> command_name(WebKitURISchemeRequest* request) {
  GUri* uri = g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_ENCODED, nullptr);
  if (uri == nullptr) return std::unexpected(std::string("malformed command address"));
  const bool ours = g_strcmp0(g_uri_get_host(uri), std::string(kHost).c_str()) == 0;
  std::string path = g_uri_get_path(uri);
  g_uri_unref(uri);
  // The path needs a slash and at least one more character; the name is the percent-decoded rest,
  // so "/a%20b" gives "a b".
  if (!ours || path.size() < 2 || path.front() != '/') return std::unexpected(std::string("malformed command address"));
  char* decoded = g_uri_unescape_string(path.c_str() + 1, nullptr);
  if (decoded == nullptr) return std::unexpected(std::string("malformed command address"));
  std::string name = decoded;
  g_free(decoded);
  return name;
}

std::expected<Payload, std::string> payload_of(const Headers& headers, Bytes body) {
  const std::string* type = headers.find("Content-Type");
  // The prefix match lets parameters such as a charset follow the type; parsing does not throw,
  // and an empty body counts as {}.
  if (type != nullptr && starts_with(*type, "application/json")) {
    if (body.empty()) return Json::object();
    Json args = Json::parse(body.begin(), body.end(), nullptr, false);
    if (args.is_discarded()) return std::unexpected(std::string("the command's arguments are not valid JSON"));
    return args;
  }
  // With no content type and no body the arguments are {}; otherwise the raw bytes are the
  // payload, whatever their type.
  if (type == nullptr && body.empty()) return Json::object();
  return body;
}

}  // namespace

void handle_channel_request(GtkApp& app, WebKitURISchemeRequest* request) {
  const std::string method = webkit_uri_scheme_request_get_http_method(request);
  Headers headers = request_headers(request);
  // The sender is checked before the method, so a preflight from any other page is refused with
  // 403 too.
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
  auto name = command_name(request);
  if (!name) {
    finish_scheme_request(request, error_response(400, name.error()));
    return;
  }
  auto body = read_request_body(request);
  if (!body) {
    finish_scheme_request(request, error_response(400, body.error()));
    return;
  }
  auto payload = payload_of(headers, std::move(*body));
  if (!payload) {
    finish_scheme_request(request, error_response(400, payload.error()));
    return;
  }

  // This reference keeps the request alive until it is answered; the responder drops it after
  // finishing on the main thread, or at once when the app is gone or run_on_main does not post.
  g_object_ref(request);
  // Weak, so a responder that outlives the app does not keep the app alive.
  std::weak_ptr<App> weak = app.shared_from_this();
  Responder responder([weak, request](Reply reply) {
    auto app = weak.lock();
    // The answer may come from any thread; the request is finished on the main thread.
    const bool posted = app && app->run_on_main([request, response = reply_response(std::move(reply))]() mutable {
      finish_scheme_request(request, std::move(response));
      g_object_unref(request);
    });
    if (!posted) g_object_unref(request);
  });

  // local_origin is always true here, because sender has already tied the request to the built-in
  // page.
  InvokeRequest invoke{
      .name = std::move(*name),
      .payload = std::move(*payload),
      .headers = std::move(headers),
      .caller = Caller{.label = (*window)->label(), .fills_window = (*window)->fills_window(), .local_origin = true},
      .responder = std::move(responder),
  };
  app.router().route(app.shared_from_this(), std::move(invoke));
}

}  // namespace vp::shell
