// Figures for the file service's whole-file writes and reads, each beside a plain C baseline run in the
// same iterations: write + fsync + rename + fsync of the folder, and open + read + close.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "vp/fsops/settings.hpp"
#include "vp/fsops/stamp.hpp"
#include "vp/fsops/workspace_files.hpp"

namespace {

using namespace vp;

struct Scratch {
  std::filesystem::path dir;
  fsops::RememberedFolder remembered;
  fsops::SettingsSource settings;
  Scratch() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vp-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    dir = pattern;
    std::filesystem::create_directory(dir / "ws");
    settings = {[d = dir]() -> std::expected<os::Path, std::string> { return d / "data"; }, &remembered};
  }
  ~Scratch() { std::filesystem::remove_all(dir); }
};

Scratch& scratch() {
  static Scratch s;
  return s;
}

std::string content_of(std::size_t size, char letter) { return std::string(size, letter); }

void plain_write(const std::string& dir, const std::string& name, const std::string& bytes) {
  const std::string tmp = dir + "/." + name + ".tmp";
  const std::string target = dir + "/" + name;
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) std::abort();
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) std::abort();
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0 || ::rename(tmp.c_str(), target.c_str()) != 0) std::abort();
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ::fsync(dfd);
  ::close(dfd);
}

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Each iteration runs the baseline and then the measured operation, so that both see the same state of
// the disk; the iteration time is the measured operation's, and the counters give the baseline and the
// ratio of the sums. `arrange` runs first in each iteration, timed by neither.
template <class Baseline, class Measured, class Arrange = void (*)(bool)>
void side_by_side(
    benchmark::State& state, Baseline&& baseline, Measured&& measured, Arrange&& arrange = [](bool) {}) {
  double baseline_ms = 0, measured_ms = 0;
  bool flip = false;
  for (auto _ : state) {
    flip = !flip;
    arrange(flip);
    auto start = Clock::now();
    baseline(flip);
    baseline_ms += ms_since(start);
    start = Clock::now();
    if (auto error = measured(flip); !error.empty()) state.SkipWithError(error.c_str());
    const double took = ms_since(start);
    measured_ms += took;
    state.SetIterationTime(took / 1000);
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["baseline_ms"] = baseline_ms / n;
  state.counters["measured_ms"] = measured_ms / n;
  state.counters["ratio"] = measured_ms / baseline_ms;
}

// write_text_guarded (replace under the hash guard) against write + fsync + rename + fsync of the folder.
void BM_WriteTextGuarded(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  const std::string root = (scratch().dir / "ws").string();
  const std::string a = content_of(size, 'a'), b = content_of(size, 'b');
  auto first = fsops::write_text_guarded(scratch().settings, root, "velloran-planner.json", a, os::Overwrite::allowed,
                                         std::nullopt);
  std::string hash = first->hash;
  side_by_side(
      state, [&](bool flip) { plain_write(root, "plain.json", flip ? b : a); },
      [&](bool flip) -> std::string {
        auto saved = fsops::write_text_guarded(scratch().settings, root, "velloran-planner.json", flip ? b : a,
                                               os::Overwrite::allowed, hash);
        if (!saved) return saved.error().message;
        hash = saved->hash;
        return "";
      });
}

// The same after every save's data file was changed outside the program (by another copy of it, or a
// file synchronisation), so that the save finds bytes that it did not write itself.
void BM_WriteTextGuardedAfterOutsideChange(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  const std::string root = (scratch().dir / "ws").string();
  const std::string a = content_of(size, 'a'), b = content_of(size, 'b');
  const std::string outside[] = {content_of(size, 'c'), content_of(size, 'd')};
  const std::string outside_hash[] = {fsops::fnv1a64_hex(outside[0]), fsops::fnv1a64_hex(outside[1])};
  side_by_side(
      state, [&](bool flip) { plain_write(root, "plain.json", flip ? b : a); },
      [&](bool flip) -> std::string {
        auto saved = fsops::write_text_guarded(scratch().settings, root, "velloran-planner.json", flip ? b : a,
                                               os::Overwrite::allowed, outside_hash[flip]);
        return saved ? "" : saved.error().message;
      },
      [&](bool flip) { plain_write(root, "velloran-planner.json", outside[flip]); });
}

// write_bytes (replace) against the same baseline.
void BM_WriteBytes(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  const std::string root = (scratch().dir / "ws").string();
  const os::Bytes a(size, 0x5a), b(size, 0xa5);
  const std::string plain_a(size, 0x5a), plain_b(size, static_cast<char>(0xa5));
  side_by_side(
      state, [&](bool flip) { plain_write(root, "plain.png", flip ? plain_b : plain_a); },
      [&](bool flip) -> std::string {
        auto written =
            fsops::write_bytes(root, "image.png", os::Overwrite::allowed, std::span<const std::uint8_t>(flip ? b : a));
        return written ? "" : written.error().message;
      });
}

// read_text (read, stamp, UTF-8 check) against open + read + close.
void BM_ReadText(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  const std::string root = (scratch().dir / "ws").string();
  const std::string path = root + "/read.json";
  plain_write(root, "read.json", content_of(size, 'r'));
  std::string buffer(size + 1, '\0');
  side_by_side(
      state,
      [&](bool) {
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        std::size_t got = 0;
        while (ssize_t n = ::read(fd, buffer.data() + got, buffer.size() - got)) got += static_cast<std::size_t>(n);
        ::close(fd);
        benchmark::DoNotOptimize(got);
      },
      [&](bool) -> std::string {
        auto read = fsops::read_text(root, "read.json");
        benchmark::DoNotOptimize(read);
        return read ? "" : read.error().message;
      });
}

constexpr std::int64_t kMiB = 1 << 20;
BENCHMARK(BM_WriteTextGuarded)->Arg(kMiB)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteTextGuardedAfterOutsideChange)->Arg(kMiB)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteBytes)->Arg(8 * kMiB)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadText)->Arg(kMiB)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
