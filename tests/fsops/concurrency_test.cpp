// Many guarded saves and reads of one data file at once: every save either extends the hash chain from
// the current version or gets CONFLICT, and readers always see one whole version.
#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "settings_source.hpp"
#include "vp/fsops/workspace_files.hpp"

namespace vp::fsops {
namespace {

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
        auto saved = write_text_guarded(settings.source, root, rel, content, "replace", (*current)->hash);
        if (!saved) {
          ASSERT_EQ(saved.error().text, "CONFLICT: the data file was changed outside Velloran Planner");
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
        ASSERT_TRUE(read) << read.error().text;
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

}  // namespace
}  // namespace vp::fsops
