// The writes in flight in this process, so that its end can wait for them and remove what an unfinished
// one would leave: a file is either written whole or not there.
//
// A write counts as in flight while a WriteHold of it lives or while it has a pending file: a file that it
// created and that holds only part of its content until the write renames it into place or finishes
// filling it (a temporary file, a plain copy). The end of the process calls end_writes, which waits until
// nothing is in flight or a time limit has passed, then removes the pending files that are left and
// refuses new ones, so that none can appear between it and the end.
#pragma once

#include <chrono>

#include "vp/os/error.hpp"
#include "vp/os/fs.hpp"

namespace vp::os {

// Keeps a write of several steps in flight from its first step to its last.
class WriteHold {
 public:
  WriteHold();
  ~WriteHold();
  WriteHold(const WriteHold&) = delete;
  WriteHold& operator=(const WriteHold&) = delete;
};

// Creates a new file, as create_new, and keeps it as pending until forget_pending_file. Once end_writes has
// run, nothing is created: the failure is ECANCELED.
[[nodiscard]] Result<File> create_pending_file(const Path& path);
// The file was renamed into place, removed, or filled: it is no longer removed at the end.
void forget_pending_file(const Path& path);

// Waits until no write is in flight, until `limit` has passed, or until the end is forced (forced_end.hpp);
// then removes every pending file left and refuses new ones. Answers whether every write had finished. A
// second call answers at once.
bool end_writes(std::chrono::milliseconds limit);

}  // namespace vp::os
