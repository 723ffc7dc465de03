/*
 * Trims WebKit's context menu to editing, copying and spelling items. When navigation rules send
 * the clicked link outside, the link item is replaced by one that opens the link in the system's
 * browser. plan_context_menu decides each item's fate from its stock action alone, with separators
 * passed as NO_ACTION. trim_context_menu gathers those actions, applies the plan to the live menu
 * while tracking positions, and reports whether anything is left.
 */
#include "context_menu.hpp"

#include "browser.hpp"
#include "vp/shell/glib.hpp"
#include "vp/shell/glib_loop.hpp"
#include "vp/shell/navigation.hpp"

namespace vp::shell {
namespace {

// Editing and copying: the items a page of forms needs, and nothing WebKit may add later unasked.
bool kept(WebKitContextMenuAction action) {
  switch (action) {
    case WEBKIT_CONTEXT_MENU_ACTION_COPY:
    case WEBKIT_CONTEXT_MENU_ACTION_CUT:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT:
    case WEBKIT_CONTEXT_MENU_ACTION_DELETE:
    case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
    case WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS:
    case WEBKIT_CONTEXT_MENU_ACTION_UNICODE:
    case WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI:
    case WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS:
    case WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND:
    case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING:
    case WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING:
    case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_GRAMMAR:
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD:
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD: return true;
    default: return false;
  }
}

// Handler for the inserted action: the parameter carries the link and the user data carries the
// parent window.
void open_outside(GSimpleAction*, GVariant* uri, gpointer parent) {
  open_in_browser(static_cast<GtkWindow*>(parent), g_variant_get_string(uri, nullptr));
}

}  // namespace

std::vector<MenuItemFate> plan_context_menu(std::span<const WebKitContextMenuAction> actions, bool link_opens_outside) {
  std::vector<MenuItemFate> plan;
  plan.reserve(actions.size());
  for (const auto action : actions) {
    // The open-link item survives only as the outside opener; otherwise it is dropped.
    if (action == WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK) {
      plan.push_back(link_opens_outside ? MenuItemFate::open_outside : MenuItemFate::drop);
    } else {
      plan.push_back(kept(action) ? MenuItemFate::keep : MenuItemFate::drop);
    }
  }
  // A separator stays where it parts two groups that both keep something.
  bool before = false;
  // Holds the index of the first separator seen after a kept item. It equals actions.size() when
  // no separator is pending.
  std::size_t pending = actions.size();
  for (std::size_t i = 0; i < actions.size(); ++i) {
    if (actions[i] == WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION) {
      plan[i] = MenuItemFate::drop;
      // Only the first separator of a run is remembered, and separators before any kept item are
      // never kept.
      if (before && pending == actions.size()) pending = i;
    } else if (plan[i] != MenuItemFate::drop) {
      // For [copy, sep, dropped, sep, paste], the first separator is pending at index 1 and is
      // kept when paste arrives, giving copy, separator, paste. A trailing separator stays
      // dropped.
      if (pending != actions.size()) plan[pending] = MenuItemFate::keep;
      pending = actions.size();
      before = true;
    }
  }
  return plan;
}

bool trim_context_menu(WebKitContextMenu* menu, WebKitHitTestResult* hit, GtkWindow* parent) {
  expect_glib_main_thread();
  std::vector<WebKitContextMenuItem*> items;
  std::vector<WebKitContextMenuAction> actions;
  for (GList* it = webkit_context_menu_get_items(menu); it != nullptr; it = it->next) {
    auto* item = static_cast<WebKitContextMenuItem*>(it->data);
    items.push_back(item);
    actions.push_back(webkit_context_menu_item_is_separator(item) ? WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION
                                                                  : webkit_context_menu_item_get_stock_action(item));
  }
  // There is a link only when the click hit one.
  const char* link = webkit_hit_test_result_context_is_link(hit) ? webkit_hit_test_result_get_link_uri(hit) : nullptr;
  const bool outside =
      link != nullptr &&
      judge_navigation({.uri = link, .new_window = false, .followed_by_user = true}) == NavigationVerdict::open_outside;
  const auto plan = plan_context_menu(actions, outside);

  // This tracks the list being modified, so removals do not advance it.
  gint position = 0;  // of items[i] in the menu, once the dropped ones before it are gone
  for (std::size_t i = 0; i < items.size(); ++i) {
    switch (plan[i]) {
      case MenuItemFate::keep: ++position; break;
      case MenuItemFate::drop: webkit_context_menu_remove(menu, items[i]); break;
      case MenuItemFate::open_outside: {
        // WebKit's own item would navigate the view, which stays on the built-in page.
        const glib::Object<GSimpleAction> action(g_simple_action_new("open-link-outside", G_VARIANT_TYPE_STRING));
        // g_signal_connect_object ties the connection's lifetime to parent.
        g_signal_connect_object(action.get(), "activate", G_CALLBACK(open_outside), parent, GConnectFlags{});
        webkit_context_menu_insert(
            menu,
            webkit_context_menu_item_new_from_gaction(G_ACTION(action.get()), "_Open Link", g_variant_new_string(link)),
            position);
        // The new item takes the old one's place, so position moves by one.
        webkit_context_menu_remove(menu, items[i]);
        ++position;
        break;
      }
    }
  }
  // True when any item was kept or inserted.
  return position > 0;
}

}  // namespace vp::shell
