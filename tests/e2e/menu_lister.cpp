// A GTK module for the end-to-end tests, loaded into the program under test through GTK_MODULES: appends
// the items of every menu that the program shows to the file $VP_E2E_MENU_LOG, one line per menu, the
// items' labels without their mnemonic marks parted by " | ", a separator as "-". It reads what GTK holds,
// so the tests see the menu as the user does without a hook in the program.
#include <gtk/gtk.h>

#include <cstdio>
#include <string>

namespace {

std::string label_of(GtkWidget* item) {
  if (GTK_IS_SEPARATOR_MENU_ITEM(item)) return "-";
  const char* label = gtk_menu_item_get_label(GTK_MENU_ITEM(item));
  std::string text;
  for (const char* c = label != nullptr ? label : ""; *c != '\0'; ++c) {
    if (*c == '_' && c[1] != '\0') ++c;  // "_Copy" reads "Copy", "__" reads "_"
    text += *c;
  }
  return text;
}

gboolean on_map(GSignalInvocationHint*, guint, const GValue* params, gpointer) {
  auto* widget = static_cast<GObject*>(g_value_get_object(params));
  const char* path = g_getenv("VP_E2E_MENU_LOG");
  if (!GTK_IS_MENU(widget) || path == nullptr) return TRUE;
  std::string line;
  GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
  for (GList* it = children; it != nullptr; it = it->next) {
    auto* item = static_cast<GtkWidget*>(it->data);
    if (!GTK_IS_MENU_ITEM(item) || !gtk_widget_get_visible(item)) continue;
    line += (line.empty() ? "" : " | ") + label_of(item);
  }
  g_list_free(children);
  if (FILE* log = std::fopen(path, "a"); log != nullptr) {
    std::fprintf(log, "%s\n", line.c_str());
    std::fclose(log);
  }
  return TRUE;  // stays for the next menu
}

}  // namespace

extern "C" G_MODULE_EXPORT void gtk_module_init(gint*, gchar***) {
  g_type_class_unref(g_type_class_ref(GTK_TYPE_MENU));
  g_signal_add_emission_hook(g_signal_lookup("map", GTK_TYPE_WIDGET), 0, on_map, nullptr, nullptr);
}
