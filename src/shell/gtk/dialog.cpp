// The dialog facility on GTK: message boxes and file pickers, answered when they close so that the event
// loop keeps running while they are open.
#include "vp/shell/dialog.hpp"

#include <memory>
#include <utility>

#include "file_picker.hpp"
#include "gtk_app.hpp"
#include "gtk_window.hpp"
#include "message_box.hpp"
#include "vp/shell/dialog_args.hpp"
#include "vp/shell/router.hpp"

namespace vp::shell {
namespace {

class DialogFacility final : public Facility {
 public:
  explicit DialogFacility(GtkApp& app) : app_(app) {}  // the application owns its facilities

  std::string_view name() const override { return "dialog"; }

  std::vector<std::string> page_scripts() const override { return {std::string(dialog::page_script())}; }

  void handle(const AppHandle& /*app*/, std::string_view command, InvokeRequest request) override {
    expect_main_thread(app_);
    auto window = app_.window_by_label(request.caller.label);
    GtkWindow* parent = window ? window->gtk_window() : nullptr;
    auto responder = std::make_shared<Responder>(std::move(request.responder));

    if (command == "message") {
      auto box = dialog::read_message(request, app_.context().config.product_name);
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

 private:
  GtkApp& app_;
};

}  // namespace

std::unique_ptr<Facility> make_dialog_facility(GtkApp& app) { return std::make_unique<DialogFacility>(app); }

}  // namespace vp::shell
