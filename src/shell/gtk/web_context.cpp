// The web context shared by the application's web views: storage, the two schemes, automation.
#include "web_context.hpp"

#include "gtk_app.hpp"
#include "gtk_window.hpp"
#include "schemes.hpp"
#include "vp/shell/bridge.hpp"
#include "vp/shell/glib.hpp"

namespace vp::shell {
namespace {

void on_asset_request(WebKitURISchemeRequest* request, gpointer app) {
  handle_asset_request(*static_cast<GtkApp*>(app), request);
}

void on_channel_request(WebKitURISchemeRequest* request, gpointer app) {
  handle_channel_request(*static_cast<GtkApp*>(app), request);
}

// The page saves files only through the host's commands: a download it did not ask for (a link with a
// download attribute, a response WebKit cannot show) would land in a folder of the user's without a word.
void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer) { webkit_download_cancel(download); }

#ifdef VP_TEST_BUILD
// A WebDriver session drives the main web view instead of opening a browser window of its own.
WebKitWebView* on_automation_create_web_view(WebKitAutomationSession*, gpointer app) {
  auto window = static_cast<GtkApp*>(app)->webview(kMainLabel);
  auto* ours = dynamic_cast<GtkWebviewWindow*>(window.get());
  return ours != nullptr ? ours->view() : nullptr;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer app) {
  const auto& config = static_cast<GtkApp*>(app)->context().config;
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, config.product_name.c_str());
  const auto& v = static_cast<GtkApp*>(app)->context().package.version;
  webkit_application_info_set_version(info, static_cast<guint64>(v.major), static_cast<guint64>(v.minor),
                                      static_cast<guint64>(v.patch));
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_web_view), app);
}
#endif

}  // namespace

std::expected<glib::Object<WebKitWebContext>, std::string> create_web_context(GtkApp& app, bool ephemeral) {
  expect_main_thread(app);
  glib::Object<WebKitWebsiteDataManager> data;
  if (ephemeral) {
    data.reset(webkit_website_data_manager_new_ephemeral());
  } else {
    auto base = app.app_data_dir();
    if (!base) return std::unexpected(base.error());
    // Local storage and the rest of the web view's data, kept between launches.
    const std::string data_dir = (*base / "webview").string();
    const std::string cache_dir =
        (std::filesystem::path(g_get_user_cache_dir()) / app.context().config.identifier / "webview").string();
    data.reset(webkit_website_data_manager_new("base-data-directory", data_dir.c_str(), "base-cache-directory",
                                               cache_dir.c_str(), nullptr));
  }
  glib::Object<WebKitWebContext> owned(webkit_web_context_new_with_website_data_manager(data.get()));
  WebKitWebContext* context = owned.get();

  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  const std::string assets(kAssetScheme);
  const std::string channel(kChannelScheme);
  // Secure: local storage and crypto.subtle work on the page, and its fetches to the channel are not mixed content.
  webkit_security_manager_register_uri_scheme_as_secure(security, assets.c_str());
  webkit_security_manager_register_uri_scheme_as_secure(security, channel.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, channel.c_str());
  webkit_web_context_register_uri_scheme(context, assets.c_str(), on_asset_request, &app, nullptr);
  webkit_web_context_register_uri_scheme(context, channel.c_str(), on_channel_request, &app, nullptr);
  g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), nullptr);

#ifdef VP_TEST_BUILD
  webkit_web_context_set_automation_allowed(context, TRUE);
  g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), &app);
#endif
  return owned;
}

}  // namespace vp::shell
