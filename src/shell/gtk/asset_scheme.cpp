// vp://localhost/: the built-in page.
#include <libsoup/soup.h>

#include "gtk_app.hpp"
#include "scheme_response.hpp"
#include "schemes.hpp"
#include "vp/shell/bridge.hpp"
#include "vp/shell/glib.hpp"
#include "vp/shell/ignored.hpp"

namespace vp::shell {

void handle_asset_request(GtkApp& app, WebKitURISchemeRequest* request) {
  expect_main_thread(app);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  // Relaxed: a malformed escape such as "/%zz" must still reach the lookup, which decodes it leniently and
  // answers the page document; the strict parser would refuse the whole address.
  glib::Uri parsed(g_uri_parse(uri, static_cast<GUriFlags>(G_URI_FLAGS_ENCODED | G_URI_FLAGS_PARSE_RELAXED), nullptr));
  if (!parsed || g_strcmp0(g_uri_get_host(parsed.get()), std::string(kHost).c_str()) != 0) {
    const glib::Error error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "unknown host"));
    webkit_uri_scheme_request_finish_error(request, error.get());
    return;
  }

  // Decompressing an asset takes a while for the larger images: done on the pool, answered on the main thread.
  auto self = app.shared_from_this();
  app.spawn_task([app = self, held = main_thread_ref(request, self), path = std::string(g_uri_get_path(parsed.get()))] {
    SchemeResponse response{.status = 500, .content_type = "text/plain", .body = {}, .headers = {}};
    try {
      AssetResponse asset = app->context().assets->serve(path);
      response = {.status = asset.status,
                  .content_type = std::move(asset.content_type),
                  .body = std::move(asset.body),
                  .headers = {}};
      if (asset.content_security_policy) {
        response.headers.emplace_back("Content-Security-Policy", std::move(*asset.content_security_policy));
      }
    } catch (...) {
      // Out of memory while decompressing: the request fails rather than never finishing.
      note_ignored_exception("serve a page asset");
    }
    finish_on_main(*app, held, std::move(response));
  });
}

}  // namespace vp::shell
