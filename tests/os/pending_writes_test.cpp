// The end of the process and the writes in flight. end_writes is final for a process, so each case runs
// in a child of its own.
#include "vp/os/pending_writes.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "support/child_process.hpp"
#include "support/temp_dir.hpp"
#include "vp/os/forced_end.hpp"

namespace vp::os {
namespace {

// Long enough that a wait that ran into it would show as a test that hangs, not as a pass.
constexpr auto kNoLimit = std::chrono::hours(1);

std::string names(const test::TempDir& dir) {
  std::string out;
  for (const auto& name : test::names_in(dir.path())) out += name + ";";
  return out;
}

TEST(PendingWrites, TheEndWaitsForHoldsAndPendingFilesThatFinish) {
  test::TempDir dir;
  const std::string answer = test::in_child([&] {
    if (!create_pending_file(dir / ".data.tmp")) return std::string("create failed");
    auto hold = std::make_unique<WriteHold>();
    // The write goes on after the end began: its file is renamed into place, then its hold ends.
    std::thread writer([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      (void)rename_replace(dir / ".data.tmp", dir / "data");
      forget_pending_file(dir / ".data.tmp");
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      hold.reset();
    });
    const bool finished = end_writes(kNoLimit);
    writer.join();
    return std::string(finished ? "finished " : "cut off ") + names(dir);
  });
  EXPECT_EQ(answer, "finished data;");
}

TEST(PendingWrites, AtTheLimitPendingFilesAreRemovedAndNoneIsMadeAfter) {
  test::TempDir dir;
  const std::string answer = test::in_child([&] {
    const WriteHold stuck;
    auto temp = create_pending_file(dir / ".a.tmp");
    auto done = create_pending_file(dir / "done");
    if (!temp || !done) return std::string("create failed");
    forget_pending_file(dir / "done");
    std::string out = end_writes(std::chrono::milliseconds(50)) ? "finished " : "cut off ";
    out += names(dir) + " ";
    auto late = create_pending_file(dir / ".b.tmp");
    out += late ? "created" : std::to_string(late.error().code == ECANCELED);
    // The end has happened: a second one answers at once, though the hold is still there.
    out += end_writes(kNoLimit) ? " finished " : " cut off ";
    return out + names(dir);
  });
  EXPECT_EQ(answer, "cut off done; 1 cut off done;");
}

// A second request to end, while the end waits: the wait stops at once, whether the request is noted
// directly or arrives as a signal once the loop no longer watches for them.
TEST(PendingWrites, AForcedEndStopsTheWaitAtOnce) {
  for (const bool by_signal : {false, true}) {
    test::TempDir dir;
    const std::string answer = test::in_child([&] {
      const WriteHold stuck;
      if (!create_pending_file(dir / ".a.tmp")) return std::string("create failed");
      force_end_on_signals();
      std::thread asking([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (by_signal) {
          ::kill(::getpid(), SIGTERM);
        } else {
          force_end(SIGINT);
        }
      });
      std::string out = end_writes(kNoLimit) ? "finished " : "cut off ";
      asking.join();
      return out + std::to_string(forced_end_signal()) + " " + names(dir);
    });
    EXPECT_EQ(answer, "cut off " + std::to_string(by_signal ? SIGTERM : SIGINT) + " ") << by_signal;
  }
}

}  // namespace
}  // namespace vp::os
