// The dialog facility on GTK: message boxes and GtkFileChooserNative pickers, answered from their
// response signals so that the event loop keeps running while they are open.
#include "vp/shell/dialog.hpp"

#include <gtk/gtk.h>

#include <memory>
#include <utility>

#include "gtk_app.hpp"
#include "gtk_window.hpp"
#include "message_box.hpp"
#include "vp/os/glib.hpp"
#include "vp/shell/router.hpp"

namespace vp::shell {
namespace {

using SharedResponder = std::shared_ptr<Responder>;

// A floating reference.
GtkFileFilter* file_filter(const dialog::Filter& wanted) {
  GtkFileFilter* filter = gtk_file_filter_new();
  gtk_file_filter_set_name(filter, wanted.name.c_str());
  for (const auto& extension : wanted.extensions) {
    gtk_file_filter_add_pattern(filter, dialog::extension_pattern(extension).c_str());
  }
  return filter;
}

void add_filters(GtkFileChooser* chooser, const std::vector<dialog::Filter>& filters) {
  for (const auto& wanted : filters) gtk_file_chooser_add_filter(chooser, file_filter(wanted));  // takes the reference
}

// A default path names a folder to start in, or a file: its folder to start in and its name. Every picker
// starts in a folder (see dialog::start_folder).
void start_at(GtkFileChooser* chooser, const std::string& path, bool saving) {
  gtk_file_chooser_set_current_folder(chooser, dialog::start_folder(path, g_get_home_dir()).c_str());
  if (path.empty() || g_file_test(path.c_str(), G_FILE_TEST_IS_DIR)) return;
  if (saving) {
    const os::glib::Text name(g_path_get_basename(path.c_str()));
    gtk_file_chooser_set_current_name(chooser, name.get());
  } else if (g_path_is_absolute(path.c_str()) && g_file_test(path.c_str(), G_FILE_TEST_EXISTS)) {
    gtk_file_chooser_select_filename(chooser, path.c_str());
  }
}

struct Picking {
  SharedResponder responder;
  bool multiple = false;
};

void on_picked(GtkNativeDialog* native, gint response, gpointer data) {
  std::unique_ptr<Picking> picking(static_cast<Picking*>(data));
  const os::glib::Object<GtkNativeDialog> done(native);  // the reference taken when it was shown
  std::vector<std::string> chosen;
  if (response == GTK_RESPONSE_ACCEPT) {
    GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(native));
    for (GSList* item = files; item != nullptr; item = item->next) {
      chosen.emplace_back(static_cast<const char*>(item->data));
    }
    g_slist_free_full(files, g_free);
  }
  picking->responder->respond(dialog::open_answer(chosen, picking->multiple));
}

void pick(GtkWindow* parent, GtkFileChooserAction action, const std::optional<std::string>& title, bool multiple,
          const std::vector<dialog::Filter>& filters, const std::optional<std::string>& default_path,
          SharedResponder responder) {
  GtkFileChooserNative* native =
      gtk_file_chooser_native_new(title ? title->c_str() : nullptr, parent, action, nullptr, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native), parent != nullptr);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  gtk_file_chooser_set_select_multiple(chooser, multiple);
  if (action == GTK_FILE_CHOOSER_ACTION_SAVE) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  add_filters(chooser, filters);
  start_at(chooser, default_path.value_or(""), action == GTK_FILE_CHOOSER_ACTION_SAVE);
  auto* picking = new Picking{.responder = std::move(responder), .multiple = multiple};
  g_signal_connect(native, "response", G_CALLBACK(on_picked), picking);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(native));  // the reference is given up in on_picked
}

class DialogFacility final : public Facility {
 public:
  std::string_view name() const override { return "dialog"; }

  std::vector<std::string> page_scripts() const override { return {std::string(dialog::page_script())}; }

  void handle(const AppHandle& app, std::string_view command, InvokeRequest request) override {
    expect_main_thread(*app);
    auto* gtk = dynamic_cast<GtkApp*>(app.get());
    if (gtk == nullptr) {
      request.responder.respond(reply_error("dialogs need the desktop shell"));
      return;
    }
    auto window = gtk->window_by_label(request.caller.label);
    GtkWindow* parent = window ? window->gtk_window() : nullptr;
    auto responder = std::make_shared<Responder>(std::move(request.responder));

    if (command == "message") {
      auto box = dialog::read_message(request, app->context().config.product_name);
      if (!box) return responder->respond(reply_error(box.error()));
      // A box with OK alone answers OK however it is closed.
      show_message_box(parent, *box, [responder, ok_cancel = box->ok_cancel](bool ok) {
        responder->respond(dialog::message_answer(ok || !ok_cancel));
      });
    } else if (command == "open") {
      auto options = dialog::read_open(request);
      if (!options) return responder->respond(reply_error(options.error()));
      pick(parent, options->directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN,
           options->title, options->multiple, options->filters, options->default_path, responder);
    } else if (command == "save") {
      auto options = dialog::read_save(request);
      if (!options) return responder->respond(reply_error(options.error()));
      pick(parent, GTK_FILE_CHOOSER_ACTION_SAVE, options->title, false, options->filters, options->default_path,
           responder);
    } else {
      responder->respond(reply_error(unhandled_text(request.name)));
    }
  }
};

}  // namespace

bool dialog::filter_shows(const Filter& filter, std::string_view file_name) {
  const os::glib::Object<GtkFileFilter> gtk_filter(GTK_FILE_FILTER(g_object_ref_sink(file_filter(filter))));
  const std::string name(file_name);
  GtkFileFilterInfo info{};
  info.contains = GTK_FILE_FILTER_DISPLAY_NAME;
  info.display_name = name.c_str();
  return gtk_file_filter_filter(gtk_filter.get(), &info) != FALSE;
}

std::unique_ptr<Facility> make_dialog_facility() { return std::make_unique<DialogFacility>(); }

}  // namespace vp::shell
