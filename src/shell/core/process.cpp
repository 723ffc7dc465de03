#include "vp/shell/process.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "vp/os/forced_end.hpp"
#include "vp/os/log.hpp"
#include "vp/os/pending_writes.hpp"

namespace vp::shell {
namespace {

// The longest the end of the process waits for the file writes in flight.
constexpr auto kWriteWait = std::chrono::seconds(10);

}  // namespace

void fatal(std::string_view message) {
  std::fwrite(message.data(), 1, message.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
  std::abort();
}

void end_file_writes() {
  // The event loop no longer watches for the system's requests to end: one now cuts the wait short.
  os::force_end_on_signals();
  if (!os::end_writes(kWriteWait)) {
    os::log::ignored("wait for the file writes in flight", "some had not finished after " +
                                                               std::to_string(kWriteWait.count()) +
                                                               " s; the files they had begun are removed");
  }
}

void end_process(int code) {
  end_file_writes();
  std::fflush(nullptr);
  // An end that did not wait says so, as a process ended by that signal would.
  if (const int signal = os::forced_end_signal(); signal != 0) code = 128 + signal;
  std::_Exit(code);
}

}  // namespace vp::shell
