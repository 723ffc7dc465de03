// vp://localhost/: the built-in page.
#include "schemes.hpp"

#include <libsoup/soup.h>

#include "gtk_app.hpp"
#include "scheme_response.hpp"
#include "vp/shell/bridge.hpp"

namespace vp::shell {

void handle_asset_request(GtkApp& app, WebKitURISchemeRequest* request) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  // Relaxed: a malformed escape such as "/%zz" must still reach the lookup, which decodes it leniently and
  // answers the page document; the strict parser would refuse the whole address.
  GUri* parsed = g_uri_parse(uri, static_cast<GUriFlags>(G_URI_FLAGS_ENCODED | G_URI_FLAGS_PARSE_RELAXED), nullptr);
  const bool ours = parsed != nullptr && g_strcmp0(g_uri_get_host(parsed), std::string(kHost).c_str()) == 0;
  std::string path = parsed != nullptr ? g_uri_get_path(parsed) : "";
  if (parsed != nullptr) g_uri_unref(parsed);
  if (!ours) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "unknown host");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }

  // Decompressing an asset takes a while for the larger images: done on the pool, answered on the main thread.
  g_object_ref(request);
  app.spawn_task([app = app.shared_from_this(), request, path = std::move(path)] {
    SchemeResponse response{.status = 500, .content_type = "text/plain", .body = {}, .headers = {}};
    try {
      AssetResponse asset = app->context().assets->serve(path);
      response = {.status = asset.status, .content_type = std::move(asset.content_type),
                  .body = std::move(asset.body), .headers = {}};
      if (asset.content_security_policy) {
        response.headers.emplace_back("Content-Security-Policy", std::move(*asset.content_security_policy));
      }
    } catch (...) {
      // Out of memory while decompressing: the request fails rather than never finishing.
    }
    const bool posted = app->run_on_main([request, response = std::move(response)]() mutable {
      finish_scheme_request(request, std::move(response));
      g_object_unref(request);
    });
    if (!posted) g_object_unref(request);
  });
}

}  // namespace vp::shell
