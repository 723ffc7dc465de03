// inspect_workspace of a folder with 100,000 entries: the work is bounded by the entry limit. Beside it
// a cheaper floor: a plain readdir of as many entries, each looked at with one fstatat beside the open
// folder, where the inspection looks at each by its full path and probes the folder with a write besides.
// Usage: inspect_workspace_bench [benchmark options]; the folder is made under the temporary folder.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "vp/fsops/inspect.hpp"

namespace fs = std::filesystem;

namespace {

const fs::path& large_folder() {
  static const fs::path folder = [] {
    fs::path path = fs::temp_directory_path() / "vp-inspect-bench";
    fs::remove_all(path);
    fs::create_directories(path);
    for (int i = 0; i < 100000; ++i) std::ofstream(path / ("entry-" + std::to_string(i) + ".png"));
    return path;
  }();
  return folder;
}

void BM_InspectWorkspace100k(benchmark::State& state) {
  const std::string root = large_folder().string();
  for (auto _ : state) {
    auto inspection = vp::fsops::inspect_workspace(root);
    benchmark::DoNotOptimize(inspection);
    if (inspection.entry_count != vp::fsops::INSPECT_ENTRY_LIMIT) state.SkipWithError("unexpected entry count");
  }
}
BENCHMARK(BM_InspectWorkspace100k)->Unit(benchmark::kMillisecond);

// Baseline: the first INSPECT_ENTRY_LIMIT entries by readdir and fstatat, nothing else.
void BM_BaselineReaddirAndStat100k(benchmark::State& state) {
  const std::string root = large_folder().string();
  for (auto _ : state) {
    DIR* dir = ::opendir(root.c_str());
    if (dir == nullptr) {
      state.SkipWithError("opendir failed");
      break;
    }
    std::size_t seen = 0;
    struct stat st {};
    while (seen < vp::fsops::INSPECT_ENTRY_LIMIT) {
      const dirent* entry = ::readdir(dir);
      if (entry == nullptr) break;
      if (entry->d_name[0] == '.') continue;
      ++seen;
      benchmark::DoNotOptimize(::fstatat(::dirfd(dir), entry->d_name, &st, 0));
    }
    ::closedir(dir);
    if (seen != vp::fsops::INSPECT_ENTRY_LIMIT) state.SkipWithError("unexpected entry count");
  }
}
BENCHMARK(BM_BaselineReaddirAndStat100k)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  fs::remove_all(large_folder());
  return 0;
}
