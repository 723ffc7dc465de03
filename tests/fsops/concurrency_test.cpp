// Many guarded saves and reads of one data file at once: every save either extends the hash chain from
// the current version or gets CONFLICT, and readers always see one whole version.
#include <gtest/gtest.h>

#include <barrier>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "settings_source.hpp"
#include "vp/fsops/errors.hpp"
#include "vp/fsops/workspace_files.hpp"

namespace vp::fsops {
namespace {

using fsops::coded_text;

TEST(Concurrency, GuardedSavesNeverForkTheHashChain) {
  test::TestSettings settings;
  test::TempDir ws;
  const std::string root = ws.str();
  const std::string rel = "velloran-planner.json";
  test::write_file(ws / rel, "initial");

  constexpr int kWriters = 8, kAttempts = 40, kReaders = 4;
  std::mutex mutex;
  std::map<std::string, std::string> next_of;  // base hash -> hash written over it
  std::set<std::string> contents{"initial"};
  for (int w = 0; w < kWriters; ++w) {
    for (int k = 0; k < kAttempts; ++k) contents.insert("writer " + std::to_string(w) + " save " + std::to_string(k));
  }
  std::atomic<bool> writing{true};
  std::atomic<int> conflicts{0};

  std::vector<std::thread> threads;
  for (int w = 0; w < kWriters; ++w) {
    threads.emplace_back([&, w] {
      for (int k = 0; k < kAttempts; ++k) {
        auto current = file_stamp(root, rel);
        ASSERT_TRUE(current && current->has_value());
        const std::string content = "writer " + std::to_string(w) + " save " + std::to_string(k);
        auto saved = write_text_guarded(settings.source, root, rel, content, os::Overwrite::allowed, (*current)->hash);
        if (!saved) {
          ASSERT_EQ(coded_text(saved.error()), "CONFLICT: the data file was changed outside Velloran Planner");
          ++conflicts;
          continue;
        }
        EXPECT_EQ(saved->hash, fnv1a64_hex(content));
        std::lock_guard guard(mutex);
        EXPECT_TRUE(next_of.emplace((*current)->hash, saved->hash).second)
            << "two saves succeeded over the same version " << (*current)->hash;
      }
    });
  }
  for (int r = 0; r < kReaders; ++r) {
    threads.emplace_back([&] {
      while (writing) {
        auto read = read_text(root, rel);
        ASSERT_TRUE(read) << coded_text(read.error());
        EXPECT_TRUE(contents.contains(read->content)) << read->content;
      }
    });
  }
  for (int w = 0; w < kWriters; ++w) threads[static_cast<std::size_t>(w)].join();
  writing = false;
  for (auto& t : threads) {
    if (t.joinable()) t.join();
  }

  // The successes form one chain from the initial version to the file's current content.
  std::string hash = fnv1a64_hex(std::string_view("initial"));
  std::size_t steps = 0;
  for (auto it = next_of.find(hash); it != next_of.end(); it = next_of.find(hash)) {
    hash = it->second;
    ++steps;
  }
  EXPECT_EQ(steps, next_of.size());
  EXPECT_EQ(hash, fnv1a64_hex(test::read_file(ws / rel)));
  EXPECT_EQ(static_cast<int>(next_of.size()) + conflicts, kWriters * kAttempts);
}

// One data file reached through two spellings of its folder is still one file: of two saves over the same
// version, one at each spelling, exactly one goes through and the other gets CONFLICT.
TEST(Concurrency, SavesOfOneFileUnderTwoSpellingsOfItsFolderNeverBothPass) {
  test::TestSettings settings;
  test::TempDir base;
  std::filesystem::create_directories(base / "parent/ws");
  std::filesystem::create_directory(base / "parent/sub");
  std::filesystem::create_directory_symlink(base / "parent/ws", base / "link");
  const std::string root = (base / "parent/ws").string();
  const std::string rel = "velloran-planner.json";
  // Large enough that each save takes a while, so that the two overlap.
  const std::string initial(1 << 20, 'i');
  const std::string mine(1 << 20, 'a'), theirs(1 << 20, 'b');
  const std::string spellings[] = {base.str() + "/parent//ws", base.str() + "/parent/./ws",
                                   base.str() + "/parent/sub/../ws", (base / "link").string()};
  constexpr int kTrials = 12;
  for (const auto& other : spellings) {
    int both = 0;
    for (int trial = 0; trial < kTrials; ++trial) {
      test::write_file(base / "parent/ws" / rel, initial);
      const std::string hash = fnv1a64_hex(initial);
      std::barrier start(2);
      CodedResult<FileStamp> first = std::unexpected(CodedError{}), second = std::unexpected(CodedError{});
      std::thread a([&] {
        start.arrive_and_wait();
        first = write_text_guarded(settings.source, root, rel, mine, os::Overwrite::allowed, hash);
      });
      std::thread b([&] {
        start.arrive_and_wait();
        second = write_text_guarded(settings.source, other, rel, theirs, os::Overwrite::allowed, hash);
      });
      a.join();
      b.join();
      if (first && second) {
        ++both;
        continue;
      }
      const auto& winner = first ? mine : theirs;
      const auto& loser = first ? second : first;
      ASSERT_TRUE(first || second) << coded_text(first.error()) << " / " << coded_text(second.error());
      EXPECT_EQ(coded_text(loser.error()), "CONFLICT: the data file was changed outside Velloran Planner") << other;
      EXPECT_EQ(test::read_file(base / "parent/ws" / rel), winner) << other;
    }
    EXPECT_EQ(both, 0) << "both saves went through under " << other;
  }
}

}  // namespace
}  // namespace vp::fsops
