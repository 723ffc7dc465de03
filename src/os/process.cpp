#include "vp/os/process.hpp"

#include <pwd.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "vp/os/log.hpp"
#include "vp/os/thread.hpp"

extern char** environ;

namespace vp::os {

std::uint32_t process_id() { return static_cast<std::uint32_t>(::getpid()); }

std::uint64_t system_time_ns() {
  struct timespec ts;
  if (::clock_gettime(CLOCK_REALTIME, &ts) != 0 || ts.tv_sec < 0) return 0;
  return static_cast<std::uint64_t>(ts.tv_sec) * 1'000'000'000u + static_cast<std::uint64_t>(ts.tv_nsec);
}

Result<Path> executable_path() {
  std::string buffer(4096, '\0');
  for (;;) {
    ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return std::unexpected(error_from_errno(errno));
    if (static_cast<std::size_t>(n) < buffer.size()) {
      buffer.resize(static_cast<std::size_t>(n));
      return Path(buffer);
    }
    buffer.resize(buffer.size() * 2);
  }
}

Result<Path> user_data_dir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') return Path(xdg);
  const char* home = std::getenv("HOME");
  if (!home || !*home) {
    if (struct passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) home = pw->pw_dir;
  }
  if (!home || !*home) return std::unexpected(error_fixed("unknown path"));
  return Path(home) / ".local" / "share";
}

Status start_program(const Path& program, const std::vector<std::string>& args) {
  if (auto ok = refuse_nul(program); !ok) return ok;
  std::vector<char*> argv;
  std::string arg0 = program.native();
  argv.push_back(arg0.data());
  std::vector<std::string> copies = args;
  for (auto& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // glibc reports a failed exec as the spawn's own error.
  int rc = ::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
  if (rc != 0) return std::unexpected(error_from_errno(rc));
  auto reaping = start_detached("vp-reaper", [pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  });
  // The program runs; unreaped, it only stays in the process table until this process ends.
  if (!reaping) log::ignored("wait for the started program " + program.string(), reaping.error());
  return {};
}

std::optional<Path> find_program(const std::string& name) {
  if (name.find('/') != std::string::npos) return Path(name);
  const char* path = std::getenv("PATH");
  std::string_view rest = path ? path : "/usr/local/bin:/usr/bin:/bin";
  while (!rest.empty()) {
    auto colon = rest.find(':');
    std::string_view dir = rest.substr(0, colon);
    rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
    if (dir.empty()) dir = ".";
    Path candidate = Path(std::string(dir)) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

}  // namespace vp::os
