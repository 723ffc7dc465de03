// Figures for the verified workspace copy: copy_workspace of a workspace with 1,000 image files (about
// 200 MiB) side by side with `cp -r` followed by `cmp` of every file, in one run. Prints the median of
// three rounds of each and their ratio. Usage: copy_workspace_bench [folder for the test data].
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "vp/fsops/copy.hpp"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kImages = 1000;
constexpr std::size_t kTotalBytes = 200u << 20;

void write_bytes(const fs::path& path, std::size_t size, std::mt19937_64& random) {
  std::vector<std::uint64_t> words(size / 8 + 1);
  for (auto& w : words) w = random();
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(words.data()), static_cast<std::streamsize>(size));
}

void make_workspace(const fs::path& src) {
  std::mt19937_64 random(42);
  fs::create_directories(src);
  write_bytes(src / "velloran-planner.json", 256 << 10, random);
  const std::size_t mean = kTotalBytes / kImages;
  for (int i = 0; i < kImages; ++i) {
    // Two game folders, each with a few character folders; sizes spread around the mean.
    const fs::path folder =
        src / (i % 2 ? "Honkai Star Rail" : "Genshin Impact") / ("character-" + std::to_string(i % 17));
    fs::create_directories(folder);
    const std::size_t size = mean / 2 + random() % mean;
    write_bytes(folder / ("image-" + std::to_string(i) + ".png"), size, random);
  }
}

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// User and system time of this process, or of its waited-for children.
double cpu_seconds(int who) {
  struct rusage usage;
  ::getrusage(who, &usage);
  auto secs = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return secs(usage.ru_utime) + secs(usage.ru_stime);
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

std::string quoted(const fs::path& p) { return "'" + p.string() + "'"; }

}  // namespace

int main(int argc, char** argv) {
  const fs::path base = fs::path(argc > 1 ? argv[1] : fs::temp_directory_path().string()) / "vp-copy-bench";
  fs::remove_all(base);
  const fs::path src = base / "source";
  make_workspace(src);
  std::uint64_t total = 0;
  for (const auto& e : fs::recursive_directory_iterator(src)) total += e.is_regular_file() ? e.file_size() : 0;
  std::printf("workspace: %d images + data file, %.1f MiB in all\n", kImages, static_cast<double>(total) / (1 << 20));

  // Destinations are removed only at the end: creating files among many just deleted ones costs ext4
  // extra time, which would fall on whichever side runs next. The order alternates between rounds.
  std::vector<double> ours, baseline, copy_only, ours_cpu, baseline_cpu;
  for (int round = 0; round < 3; ++round) {
    auto run_ours = [&] {
      const fs::path dst = base / ("copy-" + std::to_string(round));
      ::sync();  // each side starts with nothing left to write back
      auto start = Clock::now();
      const double cpu = cpu_seconds(RUSAGE_SELF);
      auto result = vp::fsops::copy_workspace(src.string(), dst.string());
      ours.push_back(seconds_since(start));
      ours_cpu.push_back(cpu_seconds(RUSAGE_SELF) - cpu);
      if (!result) std::fprintf(stderr, "copy_workspace failed: %s\n", result.error().message.c_str());
      return result.has_value();
    };
    auto run_baseline = [&] {
      const fs::path dst = base / ("cp-" + std::to_string(round));
      ::sync();
      auto start = Clock::now();
      const double cpu = cpu_seconds(RUSAGE_CHILDREN);
      int rc = std::system(("cp -r " + quoted(src) + " " + quoted(dst)).c_str());
      copy_only.push_back(seconds_since(start));
      rc |=
          std::system(("cd " + quoted(src) + " && find . -type f -exec cmp -s {} " + quoted(dst) + "/{} \\;").c_str());
      baseline.push_back(seconds_since(start));
      baseline_cpu.push_back(cpu_seconds(RUSAGE_CHILDREN) - cpu);
      if (rc != 0) std::fprintf(stderr, "cp -r or cmp failed\n");
      return rc == 0;
    };
    const bool ok = round % 2 ? run_baseline() && run_ours() : run_ours() && run_baseline();
    if (!ok) return 1;
    std::printf("round %d: copy_workspace %.3f s (cpu %.3f s), cp -r and cmp %.3f s (cpu %.3f s)\n", round + 1,
                ours.back(), ours_cpu.back(), baseline.back(), baseline_cpu.back());
  }
  const double a = median(ours), b = median(baseline);
  std::printf("copy_workspace (read, write, flush, read back, compare): %.3f s\n", a);
  std::printf("cp -r, then cmp of every file:                           %.3f s (cp -r alone %.3f s)\n", b,
              median(copy_only));
  std::printf("ratio: %.2f x (target <= 1.5 x); cpu time ratio %.2f x\n", a / b,
              median(ours_cpu) / median(baseline_cpu));
  fs::remove_all(base);
  return 0;
}
