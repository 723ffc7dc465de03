// Putting the application together and running it.
#pragma once

#include <expected>
#include <memory>
#include <string>

#include "vp/shell/app.hpp"

namespace vp::shell {

class GtkApp;

// Makes a facility of the desktop shell that acts on the GTK application's windows, once that exists.
using GtkFacilityMaker = std::unique_ptr<Facility> (*)(GtkApp& app);

class Application {
 public:
  virtual ~Application() = default;
  [[nodiscard]] virtual AppHandle handle() const = 0;
  // Runs the event loop on the calling (main) thread: creates the configured windows, runs the setup
  // hook, and returns the exit code once the last window is destroyed or exit() was asked for.
  virtual int run() = 0;
};

class Builder {
 public:
  Builder();
  ~Builder();
  Builder(Builder&&) noexcept;
  Builder& operator=(Builder&&) noexcept;

  // Facilities are registered in order; the shell adds its core facilities when it builds.
  Builder& facility(std::unique_ptr<Facility> facility);
  Builder& facility(GtkFacilityMaker make);
  Builder& setup(SetupHook hook);
  Builder& command_handler(CommandHandler handler);

  // Fails with a text description.
  [[nodiscard]] std::expected<std::unique_ptr<Application>, std::string> build(Context context) &&;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace vp::shell
