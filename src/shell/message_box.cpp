// Message boxes without an owner window, for threads other than the main thread.
#include <gtk/gtk.h>

#include <future>
#include <memory>

#include "gtk_app.hpp"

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

// The answer of one box. A box closed without a choice, or never shown because the loop had ended,
// answers Cancel.
struct Pending {
  std::promise<bool> answer;
  bool answered = false;

  ~Pending() { settle(false); }
  void settle(bool ok) {
    if (answered) return;
    answered = true;
    answer.set_value(ok);
  }
};
using PendingRef = std::shared_ptr<Pending>;

void on_response(GtkDialog* dialog, gint response, gpointer data) {
  (*static_cast<PendingRef*>(data))->settle(response == GTK_RESPONSE_OK);
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

void on_destroy(GtkWidget*, gpointer data) { delete static_cast<PendingRef*>(data); }

}  // namespace

bool GtkApp::message_box_blocking(const MessageBox& box) {
  if (on_main_thread()) return false;  // waiting here would stop the loop that shows the box
  auto pending = std::make_shared<Pending>();
  std::future<bool> answer = pending->answer.get_future();
  const bool posted = run_on_main([box, pending = std::move(pending)] {
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_DESTROY_WITH_PARENT, message_type(box.kind),
                                               box.ok_cancel ? GTK_BUTTONS_OK_CANCEL : GTK_BUTTONS_OK, "%s",
                                               box.text.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), box.title.c_str());
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    auto* ref = new PendingRef(pending);
    g_signal_connect(dialog, "response", G_CALLBACK(on_response), ref);
    g_signal_connect(dialog, "destroy", G_CALLBACK(on_destroy), ref);
    gtk_widget_show(dialog);
  });
  if (!posted) return false;
  return answer.get();
}

}  // namespace vp::shell
