// The baseline of the shell's benchmarks: a bare WebKitGTK window set up like the main window (hidden,
// centred, 1,440 x 900, dark background, page rendered on the CPU) that serves one page file from a custom
// scheme and answers the page's fetch POST requests on a second custom scheme directly in the scheme
// handler, on the main thread.
//   ready   shows the window       noop    answers null
//   sink    takes a raw body, answers null
//   source  answers 8 MiB of raw bytes
//   report  prints the JSON body as one line and quits
// Usage: bare-webkit-host PAGE.html
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string page;
GtkWidget* window = nullptr;
int exit_code = 0;

void finish(WebKitURISchemeRequest* request, GBytes* body, const char* type) {
  GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(body)));
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", "app://localhost");
  soup_message_headers_append(headers, "Access-Control-Allow-Headers", "*");
  soup_message_headers_append(headers, "Content-Type", type);
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_response_set_content_type(response, type);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(body);
}

void on_page(WebKitURISchemeRequest* request, gpointer) {
  finish(request, g_bytes_new(page.data(), page.size()), "text/html");
}

std::string read_body(WebKitURISchemeRequest* request) {
  std::string body;
  GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
  if (stream == nullptr) return body;
  char chunk[256 * 1024];
  gssize got = 0;
  while ((got = g_input_stream_read(stream, chunk, sizeof chunk, nullptr, nullptr)) > 0) body.append(chunk, got);
  g_object_unref(stream);
  return body;
}

void on_call(WebKitURISchemeRequest* request, gpointer) {
  const std::string method = webkit_uri_scheme_request_get_http_method(request);
  if (method == "OPTIONS") {
    finish(request, g_bytes_new(nullptr, 0), "text/plain");
    return;
  }
  const std::string cmd = webkit_uri_scheme_request_get_path(request) + 1;
  const std::string body = read_body(request);
  if (cmd == "ready") {
    gtk_widget_show(window);
  } else if (cmd == "source") {
    // Fresh bytes for every answer, as a handler that reads a file has.
    const gsize size = 8 * 1024 * 1024;
    auto* bytes = static_cast<unsigned char*>(g_malloc(size));
    std::memset(bytes, 0x5a, size);
    finish(request, g_bytes_new_take(bytes, size), "application/octet-stream");
    return;
  } else if (cmd == "report") {
    std::printf("%s\n", body.c_str());
    std::fflush(stdout);
    gtk_main_quit();
  }
  static constexpr char kNull[] = "null";
  finish(request, g_bytes_new_static(kNull, 4), "application/json");
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s PAGE.html\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  page.assign(std::istreambuf_iterator<char>(in), {});

  const std::string data = std::string(g_get_user_data_dir()) + "/bare-webkit-host";
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new("base-data-directory", data.c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "app");
  webkit_security_manager_register_uri_scheme_as_secure(security, "ipc");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "ipc");
  webkit_web_context_register_uri_scheme(context, "app", on_page, nullptr, nullptr);
  webkit_web_context_register_uri_scheme(context, "ipc", on_call, nullptr, nullptr);

  window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Bare WebKitGTK");
  gtk_window_set_default_size(GTK_WINDOW(window), 1440, 900);
  gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
  GtkWidget* view = webkit_web_view_new_with_context(context);
  // As the program's view. With the default policy the view renders through GL, which under Xvfb is Mesa's
  // software renderer: its first frame comes about 100 ms after the window maps, against 25 ms on the CPU.
  webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)),
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  const GdkRGBA background{25 / 255.0, 26 / 255.0, 31 / 255.0, 1.0};
  webkit_web_view_set_background_color(WEBKIT_WEB_VIEW(view), &background);
  gtk_container_add(GTK_CONTAINER(window), view);
  gtk_widget_show(view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "app://localhost/index.html");
  gtk_main();
  return exit_code;
}
