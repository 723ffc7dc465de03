// The end of the process: on a fatal failure, or once the program is done.
#pragma once

#include <string_view>

namespace vp::shell {

// Writes the message and a line break to the standard error stream and aborts the process.
[[noreturn]] void fatal(std::string_view message);

// Waits until the file writes in flight have finished, at most 10 s, or until the system asks again that the
// program end (SIGTERM, SIGINT, SIGHUP: vp/os/forced_end.hpp); the files of a write that has not finished
// are removed, and the log notes it. No file write starts after it. For the end of the process and for its
// replacement by a new run.
void end_file_writes();

// Ends the process with that code once the file writes in flight have finished (see end_file_writes) and
// the standard streams are flushed. A forced end exits with 128 + the signal's number instead.
[[noreturn]] void end_process(int code);

}  // namespace vp::shell
