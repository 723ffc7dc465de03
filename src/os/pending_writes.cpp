#include "vp/os/pending_writes.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "vp/os/forced_end.hpp"
#include "vp/os/log.hpp"

namespace vp::os {
namespace {

struct Registry {
  std::mutex mutex;
  std::condition_variable changed;
  int holds = 0;
  std::vector<Path> pending;
  bool ended = false;

  [[nodiscard]] bool idle() const { return holds == 0 && pending.empty(); }
};

// Never destroyed: writes on other threads may still use it while the process ends.
Registry& registry() {
  static auto* instance = new Registry;
  return *instance;
}

}  // namespace

WriteHold::WriteHold() {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  ++r.holds;
}

WriteHold::~WriteHold() {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  --r.holds;
  if (r.idle()) r.changed.notify_all();
}

Result<File> create_pending_file(const Path& path) {
  auto& r = registry();
  // Known before it is made, and made outside the lock: a create that hangs (a share that stopped
  // answering) holds up neither the other writes nor the bounded wait of end_writes.
  {
    std::lock_guard lock(r.mutex);
    if (r.ended) return std::unexpected(error_from_errno(ECANCELED));
    r.pending.push_back(path);
  }
  auto file = create_new(path);
  std::lock_guard lock(r.mutex);
  if (file && !r.ended) return file;
  // Not made, or made after the end gave it up: then it goes at once, as end_writes could not remove it.
  if (auto it = std::ranges::find(r.pending, path); it != r.pending.end()) r.pending.erase(it);
  if (file) {
    file = std::unexpected(error_from_errno(ECANCELED));
    if (auto removed = remove_file(path); !removed) log::ignored("remove a file made after the end", removed.error());
  }
  if (r.idle()) r.changed.notify_all();
  return file;
}

void forget_pending_file(const Path& path) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  if (auto it = std::ranges::find(r.pending, path); it != r.pending.end()) r.pending.erase(it);
  if (r.idle()) r.changed.notify_all();
}

bool end_writes(std::chrono::milliseconds limit) {
  auto& r = registry();
  std::unique_lock lock(r.mutex);
  // A forced end, which a signal handler notes and cannot announce, is looked for between short waits.
  constexpr auto kLookForForcedEnd = std::chrono::milliseconds(20);
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!r.ended && !r.idle() && forced_end_signal() == 0 && std::chrono::steady_clock::now() < deadline) {
    r.changed.wait_until(lock, std::min(deadline, std::chrono::steady_clock::now() + kLookForForcedEnd));
  }
  const bool finished = r.idle();
  if (r.ended) return finished;
  // What is still pending now stays unfinished: its writer is cut off by the end of the process, and a
  // rename it makes after this finds its file gone.
  for (const auto& path : r.pending) {
    if (auto removed = remove_file(path); !removed)
      log::ignored("remove unfinished file " + path.string(), removed.error());
  }
  r.pending.clear();
  r.ended = true;
  r.changed.notify_all();
  return finished;
}

}  // namespace vp::os
