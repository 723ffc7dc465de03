// File pickers on GTK: GtkFileChooserNative, answered from its response signal.
#include "file_picker.hpp"

#include <utility>

#include "vp/shell/glib.hpp"

namespace vp::shell {
namespace {

// A floating reference.
GtkFileFilter* file_filter(const dialog::Filter& wanted) {
  // Returns a floating reference. add_filters hands it to the chooser, and filter_shows sinks it,
  // so both build the same patterns.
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
  // The home folder is the fallback given to start_folder. A path naming a folder comes back
  // unchanged, which is why the next check returns.
  const std::string folder = dialog::start_folder(path, g_get_home_dir());
  gtk_file_chooser_set_current_folder(chooser, folder.c_str());
  if (path.empty() || folder == path) return;  // the path names the folder itself
  if (saving) {
    // For saving, the file's name is proposed: "/home/a/report.txt" starts in its folder with
    // "report.txt" filled in.
    const glib::Text name(g_path_get_basename(path.c_str()));
    gtk_file_chooser_set_current_name(chooser, name.get());
  } else if (g_path_is_absolute(path.c_str()) && g_file_test(path.c_str(), G_FILE_TEST_EXISTS)) {
    // Opening preselects only an absolute path that exists; otherwise the picker just starts in
    // the folder.
    gtk_file_chooser_select_filename(chooser, path.c_str());
  }
}

// Handed to the response signal; on_picked takes ownership of it.
struct Picking {
  std::shared_ptr<Responder> responder;
  bool multiple = false;
};

void on_picked(GtkNativeDialog* native, gint response, gpointer data) {
  // Freed when the handler returns.
  std::unique_ptr<Picking> picking(static_cast<Picking*>(data));
  // Adopting the dialog's reference releases the dialog when this handler ends.
  const glib::Object<GtkNativeDialog> done(native);  // the reference taken when it was shown
  std::vector<std::string> chosen;
  // Cancel or closing the picker leaves chosen empty, and open_answer still answers.
  if (response == GTK_RESPONSE_ACCEPT) {
    // The list and its strings are new copies: each string is copied into chosen before the whole
    // list is freed.
    GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(native));
    for (GSList* item = files; item != nullptr; item = item->next) {
      chosen.emplace_back(static_cast<const char*>(item->data));
    }
    g_slist_free_full(files, g_free);
  }
  picking->responder->respond(dialog::open_answer(chosen, picking->multiple));
}

}  // namespace

void pick(GtkWindow* parent, GtkFileChooserAction action, const std::optional<std::string>& title, bool multiple,
          const std::vector<dialog::Filter>& filters, const std::optional<std::string>& default_path,
          std::shared_ptr<Responder> responder) {
  GtkFileChooserNative* native =
      gtk_file_chooser_native_new(title ? title->c_str() : nullptr, parent, action, nullptr, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
  // Modal only when there is a parent to be modal for.
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native), parent != nullptr);
  // Local files only, so every answer is a filename on disk.
  gtk_file_chooser_set_local_only(chooser, TRUE);
  gtk_file_chooser_set_select_multiple(chooser, multiple);
  if (action == GTK_FILE_CHOOSER_ACTION_SAVE) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  add_filters(chooser, filters);
  start_at(chooser, default_path.value_or(""), action == GTK_FILE_CHOOSER_ACTION_SAVE);
  // Freed by on_picked when the picker answers.
  auto* picking = new Picking{.responder = std::move(responder), .multiple = multiple};
  g_signal_connect(native, "response", G_CALLBACK(on_picked), picking);
  // Returns at once; the responder is answered later, from on_picked.
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(native));  // the reference is given up in on_picked
}

bool dialog::filter_shows(const Filter& filter, std::string_view file_name) {
  // Sinking the floating reference lets glib::Object own the filter and drop it on return.
  const glib::Object<GtkFileFilter> gtk_filter(GTK_FILE_FILTER(g_object_ref_sink(file_filter(filter))));
  const std::string name(file_name);
  GtkFileFilterInfo info{};
  // Only the display name is supplied, so the filter is judged on the name's patterns alone.
  info.contains = GTK_FILE_FILTER_DISPLAY_NAME;
  info.display_name = name.c_str();
  return gtk_file_filter_filter(gtk_filter.get(), &info) != FALSE;
}

}  // namespace vp::shell
