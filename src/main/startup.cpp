/*
 * Returns the web view labelled "main" only when it fills its whole window, else nullptr.
 */
#include "vp/main/startup.hpp"

namespace vp::main {

std::shared_ptr<shell::Webview> main_window(const shell::AppHandle& app) {
  auto view = app->webview(shell::kMainLabel);
  if (!view || !view->fills_window()) return nullptr;
  return view;
}

}  // namespace vp::main
