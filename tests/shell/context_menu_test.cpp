// The web view's context menu as WebKit offers it, trimmed to editing and copying.
#include "context_menu.hpp"

#include <gtest/gtest.h>

#include <vector>

using vp::shell::MenuItemFate;
using vp::shell::plan_context_menu;

namespace {

// Separators are given as the NO_ACTION action, as the cases below use them.
constexpr auto kSep = WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION;
constexpr auto kKeep = MenuItemFate::keep;
constexpr auto kDrop = MenuItemFate::drop;

}  // namespace

// plan_context_menu answers one fate for each item of the menu: navigation, reloading,
// downloading, opening images or frames, media, inspection and custom items are dropped.
TEST(ContextMenu, KeepsEditingAndCopyingAndNothingThatNavigatesReloadsOrDownloads) {
  struct Case {
    const char* what;
    std::vector<WebKitContextMenuAction> menu;
    // Only an open-link item depends on this: with it set the item becomes open_outside, and
    // without it the same item is dropped, while copying the link is kept either way.
    bool link_opens_outside;
    // One fate per menu item, in the same order.
    std::vector<MenuItemFate> plan;
  };
  // Separators follow kept items: in the separator case the leading one, the one after the dropped
  // RELOAD, the second of a pair, the one after the dropped INSPECT_ELEMENT and the trailing one
  // go, so only the one between COPY and SELECT_ALL stays.
  const Case cases[] = {
      {"the page itself",
       {WEBKIT_CONTEXT_MENU_ACTION_GO_BACK, WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD, WEBKIT_CONTEXT_MENU_ACTION_STOP,
        WEBKIT_CONTEXT_MENU_ACTION_RELOAD},
       false,
       {kDrop, kDrop, kDrop, kDrop}},
      {"an https link",
       {WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK, WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW,
        WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK, WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD},
       true,
       {MenuItemFate::open_outside, kDrop, kDrop, kKeep}},
      {"a link the browser does not open",
       {WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK, WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW,
        WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK, WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD},
       false,
       {kDrop, kDrop, kDrop, kKeep}},
      {"a text field",
       {WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS, WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS, kSep,
        WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING, WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING, kSep,
        WEBKIT_CONTEXT_MENU_ACTION_CUT, WEBKIT_CONTEXT_MENU_ACTION_COPY, WEBKIT_CONTEXT_MENU_ACTION_PASTE,
        WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT, WEBKIT_CONTEXT_MENU_ACTION_DELETE, kSep,
        WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL, kSep, WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI,
        WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS, WEBKIT_CONTEXT_MENU_ACTION_UNICODE},
       false,
       {kKeep, kKeep, kKeep, kKeep, kKeep, kKeep, kKeep, kKeep, kKeep, kKeep, kKeep, kKeep, kKeep, kKeep, kKeep, kKeep,
        kKeep}},
      {"an image in a link",
       {WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK, WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD, kSep,
        WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW, WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK,
        WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD, WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_URL_TO_CLIPBOARD},
       false,
       {kDrop, kKeep, kKeep, kDrop, kDrop, kKeep, kDrop}},
      {"separators with nothing between them, before or after",
       {kSep, WEBKIT_CONTEXT_MENU_ACTION_RELOAD, kSep, WEBKIT_CONTEXT_MENU_ACTION_COPY, kSep, kSep,
        WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT, kSep, WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL, kSep},
       false,
       {kDrop, kDrop, kDrop, kKeep, kKeep, kDrop, kDrop, kDrop, kKeep, kDrop}},
      {"media and custom items",
       {WEBKIT_CONTEXT_MENU_ACTION_MEDIA_PLAY, WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_VIDEO_TO_DISK,
        WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW, WEBKIT_CONTEXT_MENU_ACTION_CUSTOM},
       false,
       {kDrop, kDrop, kDrop, kDrop}},
  };
  // Each case streams its description, so a failure names the menu it came from.
  for (const auto& c : cases) EXPECT_EQ(plan_context_menu(c.menu, c.link_opens_outside), c.plan) << c.what;
}
