// The web view's context menu: editing and copying stay; nothing that navigates, reloads or downloads.
// Private to the shell.
#pragma once

#include <webkit2/webkit2.h>

#include <span>
#include <vector>

namespace vp::shell {

enum class MenuItemFate { keep, drop, open_outside };

// What becomes of each item of WebKit's menu, given by its stock action (separators have none), and whether
// the link under the pointer is one the navigation rule opens in the system's browser. Separators stay only
// between items that stay.
[[nodiscard]] std::vector<MenuItemFate> plan_context_menu(std::span<const WebKitContextMenuAction> actions,
                                                          bool link_opens_outside);

// Main thread: applies the plan to the menu WebKit is about to show; "Open Link" opens in the system's
// browser, over `parent`. False when nothing is left to show.
bool trim_context_menu(WebKitContextMenu* menu, WebKitHitTestResult* hit, GtkWindow* parent);

}  // namespace vp::shell
