// Faults that need another process: a full disk, an unprivileged user, and a writer killed midway.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <thread>

#include "support/temp_dir.hpp"
#include "versions.hpp"
#include "vp/fsops/errors.hpp"
#include "vp/fsops/stamp.hpp"
#include "vp/fsops/workspace_files.hpp"

extern char** environ;

namespace vp::fsops {
namespace {

using fsops::coded_text;

const std::string kProbe = VP_FSOPS_PROBE;

// Runs a shell command line; its standard output, or nothing when it could not run or failed.
std::optional<std::string> shell(const std::string& command) {
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::string out;
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  if (::pclose(pipe) != 0) return std::nullopt;
  return out;
}

// A temporary folder that an unprivileged user can reach.
void open_to_all(const test::TempDir& dir, std::filesystem::perms perms) {
  std::filesystem::permissions(dir.path(), perms);
}

// A copy of the probe that an unprivileged user can run: the build tree may lie in a folder closed to
// others, such as a home folder of mode 0700.
std::string reachable_probe(const test::TempDir& dir) {
  open_to_all(dir, std::filesystem::perms(0755));
  const auto copy = dir / "fsops_probe";
  std::filesystem::copy_file(kProbe, copy);
  std::filesystem::permissions(copy, std::filesystem::perms(0755));
  return copy.string();
}

TEST(Faults, FullDiskLeavesTargetAndNoTemporaryFile) {
  test::TempDir dir;
  const std::string d = dir.str();
  const std::string big(100000, 'b');
  // A private mount namespace: the 64 KiB file system disappears with the shell.
  auto out =
      shell("unshare --mount sh -c 'mount -t tmpfs -o size=64k tmpfs " + d + " || exit 9; " + kProbe + " atomic " + d +
            "/data.json 1000 create; " + kProbe + " atomic " + d + "/data.json 200000 replace; " + kProbe + " save " +
            d + " data.json " + big + " replace; ls -A " + d + "; stat -c %s " + d + "/data.json' 2>&1");
  if (!out) GTEST_SKIP() << "no mount namespace here";
  EXPECT_EQ(*out,
            "ok\n"
            "IO: write temporary file: No space left on device (os error 28)\n"
            "IO: write temporary file: No space left on device (os error 28)\n"
            "data.json\n"
            "1000\n");
}

TEST(Faults, UnprivilegedUserGetsPermissionAndNothingChanges) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to switch to an unprivileged user";
  test::TempDir ws, data_home, bin;
  open_to_all(ws, std::filesystem::perms(0755));
  open_to_all(data_home, std::filesystem::perms(0777));
  test::write_file(ws / "velloran-planner.json", "one");
  test::write_file(ws / "secret.json", "s");
  std::filesystem::permissions(ws / "secret.json", std::filesystem::perms(0600));
  const std::string as_nobody =
      "setpriv --reuid=65534 --regid=65534 --clear-groups env XDG_DATA_HOME=" + data_home.str() + " " +
      reachable_probe(bin) + " ";
  auto out = shell(as_nobody + "save " + ws.str() + " velloran-planner.json two replace " +
                   fnv1a64_hex(std::string_view("one")) + "; " + as_nobody + "read " + ws.str() + " secret.json; " +
                   as_nobody + "atomic " + ws.str() + "/new.json 3 create");
  ASSERT_TRUE(out);
  EXPECT_EQ(*out,
            "PERMISSION: create temporary file: Permission denied (os error 13)\n"
            "PERMISSION: read secret.json: Permission denied (os error 13)\n"
            "PERMISSION: create temporary file: Permission denied (os error 13)\n");
  EXPECT_EQ(test::names_in(ws.path()), (std::vector<std::string>{"secret.json", "velloran-planner.json"}));
  EXPECT_EQ(test::read_file(ws / "velloran-planner.json"), "one");
  // The previous version is kept before the write is tried, so it is there although the save failed.
  EXPECT_EQ(test::read_file(data_home / "com.marvossen.velloranplanner/recovery" /
                            ("previous-" + fnv1a64_hex(ws.str()) + ".json")),
            "one");
}

pid_t start_saver(const std::string& root, const std::string& data_home) {
  std::string env_data = "XDG_DATA_HOME=" + data_home;
  std::vector<char*> envp{env_data.data(), nullptr};
  std::string probe = kProbe, op = "saver", r = root, rel = "velloran-planner.json";
  std::vector<char*> argv{probe.data(), op.data(), r.data(), rel.data(), nullptr};
  pid_t pid = 0;
  if (::posix_spawn(&pid, probe.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
  return pid;
}

// A writer killed at random moments of repeated guarded saves: the data file is always one whole version
// and always readable, and the previous-version copy is a whole version or not there.
TEST(Faults, KilledWriterLeavesOneWholeVersion) {
  test::TempDir ws, data_home;
  const auto data = ws / "velloran-planner.json";
  const auto previous =
      data_home / "com.marvossen.velloranplanner/recovery" / ("previous-" + fnv1a64_hex(ws.str()) + ".json");
  test::write_file(data, test::version_text(0));
  std::mt19937 random(20261212);
  std::uniform_int_distribution<int> delay_us(0, 25000);
  std::uint64_t last = 0;
  for (int round = 0; round < 220; ++round) {
    const pid_t pid = start_saver(ws.str(), data_home.str());
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped on its own in round " << round;

    auto read = read_text(ws.str(), "velloran-planner.json");
    ASSERT_TRUE(read) << coded_text(read.error());
    auto version = test::version_of(read->content);
    ASSERT_TRUE(version) << "round " << round << ": not a whole version (" << read->content.size() << " bytes)";
    EXPECT_GE(*version, last);
    last = *version;
    if (std::filesystem::exists(previous)) {
      EXPECT_TRUE(test::version_of(test::read_file(previous)))
          << "round " << round << ": the previous-version copy is not whole";
    }
  }
  EXPECT_GT(last, 0u) << "no save finished in any round";
  // Only leftovers of interrupted writes lie beside the data file.
  for (const auto& name : test::names_in(ws.path())) {
    if (name == "velloran-planner.json") continue;
    EXPECT_TRUE(name.starts_with(".velloran-planner.json.") && name.ends_with(".vptmp")) << name;
  }
}

}  // namespace
}  // namespace vp::fsops
