// Putting the desktop application together and running it.
#include "vp/shell/builder.hpp"

#include <gtk/gtk.h>

#include <utility>

#include "gtk_app.hpp"
#include "vp/os/process.hpp"

namespace vp::shell {

namespace {

// Exposes the shared GtkApp as the Application: handle returns that same app, and run runs its
// loop.
class GtkApplication final : public Application {
 public:
  explicit GtkApplication(std::shared_ptr<GtkApp> app) : app_(std::move(app)) {}
  AppHandle handle() const override { return app_; }
  int run() override { return app_->run(); }

 private:
  std::shared_ptr<GtkApp> app_;
};

}  // namespace

// Everything gathered before build, held behind state_ and moved out whole by build.
struct Builder::State {
  std::vector<FacilityPart> facilities;
  SetupHook setup;
  CommandHandler handler;
};

Builder::Builder() : state_(std::make_unique<State>()) {}
Builder::~Builder() = default;
Builder::Builder(Builder&&) noexcept = default;
Builder& Builder::operator=(Builder&&) noexcept = default;

Builder& Builder::facility(std::unique_ptr<Facility> facility) {
  state_->facilities.push_back(FacilityPart{.made = std::move(facility)});
  return *this;
}

// A maker is stored with no made facility, for GtkApp to use.
Builder& Builder::facility(GtkFacilityMaker make) {
  state_->facilities.push_back(FacilityPart{.made = nullptr, .make = make});
  return *this;
}

// A second call replaces the earlier hook, and command_handler behaves the same way.
Builder& Builder::setup(SetupHook hook) {
  state_->setup = std::move(hook);
  return *this;
}

Builder& Builder::command_handler(CommandHandler handler) {
  state_->handler = std::move(handler);
  return *this;
}

// Callable only on an rvalue builder, because it moves the gathered parts out of state_.
std::expected<std::unique_ptr<Application>, std::string> Builder::build(Context context) && {
  if (!gtk_init_check(nullptr, nullptr)) {
    const char* display = g_getenv("DISPLAY");
    // Names the DISPLAY that could not be opened, or nothing when it is unset.
    return std::unexpected("failed to initialize GTK: cannot open display " +
                           std::string(display != nullptr ? display : ""));
  }
  // An unknown executable path gives an empty path rather than failing the build.
  auto executable = os::executable_path();
  auto app = GtkApp::create(GtkAppParts{
      .context = std::move(context),
      .facilities = std::move(state_->facilities),
      .setup = std::move(state_->setup),
      .handler = std::move(state_->handler),
      .executable = executable ? *executable : std::filesystem::path(),
  });
  if (!app) return std::unexpected(app.error());
  return std::make_unique<GtkApplication>(std::move(*app));
}

}  // namespace vp::shell
