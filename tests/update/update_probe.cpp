// A stand-in for the program in the install test: it checks for an update, downloads and installs it
// over its own file, then restarts by running its own path again (now the new file).
#include <unistd.h>

#include <cstdio>
#include <string>

#include "support/calls.hpp"
#include "support/fake_app.hpp"
#include "tools.hpp"
#include "vp/os/process.hpp"
#include "vp/update/facility.hpp"

int main() {
  using vp::test::FakeApp;
  auto self = vp::os::executable_path();  // taken at start, like the shell does
  if (!self) return 10;
  auto facility = vp::update::make_update_facility();
  int status = 0;
  {
    // Endpoint, key and certificate file come from the test build's environment.
    auto app = FakeApp::create(vp::test::updater_context("https://unused.invalid/updates/latest.json", ""));
    auto found = vp::test::json_of(vp::test::call_facility(*facility, app, "update|check", {}));
    if (!found.is_object()) {
      std::fprintf(stderr, "check offered nothing\n");
      return 11;
    }
    auto installed = vp::test::call_facility(*facility, app, "update|download_and_install",
                                             {{"rid", found["rid"]}, {"event", "progress"}});
    if (auto error = vp::test::error_of(installed); !error.empty()) {
      std::fprintf(stderr, "%s\n", error.c_str());
      status = 12;
    }
  }
  if (status != 0) return status;
  const std::string path = self->string();
  char* const argv[] = {const_cast<char*>(path.c_str()), nullptr};
  ::execv(path.c_str(), argv);
  std::perror("execv");
  return 13;
}
