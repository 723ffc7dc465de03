/*
 * Holds the process-wide exits, the per-user data folder and the in-place restart, plus the
 * "process" facility that the page calls to restart. Every way out that keeps going, whether a
 * normal end or a re-exec, first waits through end_writes for file writes still in flight, so that
 * other threads' files are settled before the process image goes away. fatal is the exception: it
 * writes its message and aborts at once.
 */
#include "vp/shell/process.hpp"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "vp/os/error.hpp"
#include "vp/os/log.hpp"
#include "vp/os/pending_writes.hpp"
#include "vp/os/process.hpp"
#include "vp/shell/router.hpp"

namespace vp::shell {

// The message and a newline are flushed to stderr before std::abort, so the text is not left in a
// buffer when the process dies.
void fatal(std::string_view message) {
  std::fwrite(message.data(), 1, message.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
  std::abort();
}

namespace {

// The longest the end of the process waits for the file writes in flight.
constexpr auto kWriteWait = std::chrono::seconds(10);

void end_writes() {
  if (!os::end_writes(kWriteWait)) {
    os::log::ignored("wait for the file writes in flight",
                     "some had not finished after 10 s; the files they had begun are removed");
  }
}

}  // namespace

void end_process(int code) {
  end_writes();
  // std::_Exit runs no static destructors and no atexit handlers, so this flush of every C stream
  // is the only thing that pushes out buffered output.
  std::fflush(nullptr);
  std::_Exit(code);
}

std::expected<std::filesystem::path, std::string> user_app_data_dir(std::string_view identifier) {
  auto base = os::user_data_dir();
  if (!base) return std::unexpected(std::move(base.error().text));
  return *base / std::string(identifier);
}

std::string reexec(const std::filesystem::path& executable) {
  const std::string path = executable.string();
  char* const argv[] = {const_cast<char*>(path.c_str()), nullptr};
  // The new run starts without this one's threads: their writes finish first.
  end_writes();
  ::execv(path.c_str(), argv);
  // execv returns only when it fails, so reaching this line means errno holds the reason.
  return os::error_from_errno(errno).text;
}

namespace {

class ProcessFacility final : public Facility {
 public:
  std::string_view name() const override { return "process"; }

  void handle(const AppHandle& app, std::string_view command, InvokeRequest request) override {
    if (command != "restart") {
      request.responder.respond(reply_error(unhandled_text(request.name)));
      return;
    }
    // The page gets its null answer before app->restart runs.
    request.responder.respond(Json(nullptr));
    app->restart();
  }
};

}  // namespace

std::unique_ptr<Facility> make_process_facility() { return std::make_unique<ProcessFacility>(); }

}  // namespace vp::shell
