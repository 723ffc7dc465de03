// Message boxes: for the page (with its window as the owner) and, without an owner, for threads other
// than the main thread.
#include "message_box.hpp"

#include <future>
#include <memory>
#include <utility>

#include "gtk_app.hpp"
#include "vp/shell/glib_loop.hpp"

namespace vp::shell {
namespace {

GtkMessageType message_type(MessageKind kind) {
  switch (kind) {
    case MessageKind::warning: return GTK_MESSAGE_WARNING;
    case MessageKind::error: return GTK_MESSAGE_ERROR;
    case MessageKind::info: break;
  }
  return GTK_MESSAGE_INFO;
}

// The icon theme's standard icon of the kind.
const char* icon_name(MessageKind kind) {
  switch (kind) {
    case MessageKind::warning: return "dialog-warning";
    case MessageKind::error: return "dialog-error";
    case MessageKind::info: break;
  }
  return "dialog-information";
}

// GTK 3 message boxes draw no icon of their own for any kind; the system's boxes show one. The setter is
// deprecated only because GNOME's guidelines dropped such icons, and it still places it where it belongs.
void add_icon(GtkMessageDialog* dialog, MessageKind kind) {
  GtkWidget* image = gtk_image_new_from_icon_name(icon_name(kind), GTK_ICON_SIZE_DIALOG);
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gtk_message_dialog_set_image(dialog, image);
  G_GNUC_END_IGNORE_DEPRECATIONS
  gtk_widget_show(image);
}

// The answer of one box. A box destroyed without a choice answers as Cancel.
struct Pending {
  std::function<void(bool)> done;

  ~Pending() { settle(false); }
  void settle(bool ok) {
    if (auto call = std::exchange(done, nullptr)) call(ok);
  }
};

void on_response(GtkDialog* dialog, gint response, gpointer data) {
  static_cast<Pending*>(data)->settle(response == GTK_RESPONSE_OK);
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

void on_destroy(GtkWidget*, gpointer data) { delete static_cast<Pending*>(data); }

}  // namespace

void show_message_box(GtkWindow* parent, const MessageBox& box, std::function<void(bool ok)> done) {
  expect_glib_main_thread();
  GtkWidget* dialog =
      gtk_message_dialog_new(parent, parent != nullptr ? GTK_DIALOG_MODAL : GtkDialogFlags{}, message_type(box.kind),
                             box.ok_cancel ? GTK_BUTTONS_OK_CANCEL : GTK_BUTTONS_OK, "%s", box.text.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), box.title.c_str());
  add_icon(GTK_MESSAGE_DIALOG(dialog), box.kind);
  gtk_window_set_position(GTK_WINDOW(dialog), parent != nullptr ? GTK_WIN_POS_CENTER_ON_PARENT : GTK_WIN_POS_CENTER);
  // OK is the default button, as in the system's own boxes: Enter answers OK.
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  auto* pending = new Pending{std::move(done)};
  g_signal_connect(dialog, "response", G_CALLBACK(on_response), pending);
  g_signal_connect(dialog, "destroy", G_CALLBACK(on_destroy), pending);
  gtk_widget_show(dialog);
}

bool GtkApp::message_box_blocking(const MessageBox& box) {
  if (on_main_thread()) return false;  // waiting here would stop the loop that shows the box
  // Settled once: by the box, or as Cancel when the loop ended before the box could be shown and the
  // work holding it was dropped.
  struct Answer {
    std::promise<bool> promise;
    bool settled = false;
    void settle(bool ok) {
      if (settled) return;
      settled = true;
      promise.set_value(ok);
    }
    ~Answer() { settle(false); }
  };
  auto answer = std::make_shared<Answer>();
  std::future<bool> result = answer->promise.get_future();
  const bool posted =
      run_on_main([box, answer]() { show_message_box(nullptr, box, [answer](bool ok) { answer->settle(ok); }); });
  answer.reset();
  if (!posted) return false;
  return result.get();
}

}  // namespace vp::shell
