/*
 * Answers questions about the running process from Linux sources (/proc, the real-time clock, the
 * environment and the password database) and starts other programs through posix_spawn. A
 * CleanSpawn gives each started child only the standard streams and default signal handling. Each
 * started child, and any child a restart inherits (found by scanning /proc for processes whose
 * parent is this one), is waited for on a detached thread, so none is left a zombie.
 */
#include "vp/os/process.hpp"

#include <dirent.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string_view>

#include "vp/os/log.hpp"
#include "vp/os/thread.hpp"

// Passed unchanged to posix_spawn, so a started program inherits this process's environment.
extern char** environ;

namespace vp::os {

std::uint32_t process_id() { return static_cast<std::uint32_t>(::getpid()); }

std::uint64_t system_time_ns() {
  struct timespec ts;
  // The result is unsigned, so a failed read or a time before 1970 (negative seconds) yields 0.
  if (::clock_gettime(CLOCK_REALTIME, &ts) != 0 || ts.tv_sec < 0) return 0;
  return static_cast<std::uint64_t>(ts.tv_sec) * 1'000'000'000u + static_cast<std::uint64_t>(ts.tv_nsec);
}

Result<Path> executable_path() {
  std::string buffer(4096, '\0');
  for (;;) {
    // readlink adds no terminating zero and silently truncates, so a result that fills the buffer
    // may be cut off; the buffer doubles (4096, 8192, ...) until the length is strictly shorter.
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
  // Only an absolute XDG_DATA_HOME counts; a relative or empty value falls through to the home
  // folder.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') return Path(xdg);
  const char* home = std::getenv("HOME");
  if (!home || !*home) {
    // An unset or empty HOME falls back to the password database entry of the real user id.
    if (struct passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) home = pw->pw_dir;
  }
  if (!home || !*home) return std::unexpected(error_fixed("unknown path"));
  return Path(home) / ".local" / "share";
}

namespace {

// What a started program gets of this process: nothing but its standard streams, the default handling of
// every signal and no blocked ones.
class CleanSpawn {
 public:
  // Closing from descriptor 3 up leaves only stdin, stdout and stderr in the child; the two flags
  // make posix_spawn apply the empty mask and the default handling of every signal.
  CleanSpawn() {
    ::posix_spawn_file_actions_init(&actions_);
    ::posix_spawnattr_init(&attributes_);
    ::posix_spawn_file_actions_addclosefrom_np(&actions_, 3);
    sigset_t none;
    sigset_t every;
    ::sigemptyset(&none);
    ::sigfillset(&every);
    ::posix_spawnattr_setsigmask(&attributes_, &none);
    ::posix_spawnattr_setsigdefault(&attributes_, &every);
    ::posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }
  ~CleanSpawn() {
    ::posix_spawnattr_destroy(&attributes_);
    ::posix_spawn_file_actions_destroy(&actions_);
  }
  CleanSpawn(const CleanSpawn&) = delete;
  CleanSpawn& operator=(const CleanSpawn&) = delete;

  [[nodiscard]] const posix_spawn_file_actions_t* actions() const { return &actions_; }
  [[nodiscard]] const posix_spawnattr_t* attributes() const { return &attributes_; }

 private:
  posix_spawn_file_actions_t actions_{};
  posix_spawnattr_t attributes_{};
};

// The detached thread waits for each pid in turn and retries only when a signal interrupts
// waitpid; any other failure moves on to the next child.
void reap_in_background(const std::string& what, const std::vector<pid_t>& children) {
  auto reaping = start_detached("vp-reaper", [children] {
    for (const pid_t child : children) {
      int status = 0;
      while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
      }
    }
  });
  // Unreaped, a child that ended only stays in the process table until this process ends.
  if (!reaping) log::ignored("wait for " + what, reaping.error());
}

// The parent's process id in a /proc/<pid>/stat line: the field after the state, which follows the name's
// closing parenthesis (the name itself may hold blanks and parentheses).
std::optional<pid_t> parent_in_stat(std::string_view stat) {
  // The last ')' is used, so a name holding ')' cannot misplace the split; a blank, the one-letter
  // state and a blank follow it, hence the 4: in "12 (a b) S 1 ...", rest starts at "1 ...".
  const auto close = stat.rfind(')');
  if (close == std::string_view::npos || close + 4 >= stat.size()) return std::nullopt;
  const std::string_view rest = stat.substr(close + 4);
  pid_t parent = 0;
  if (std::from_chars(rest.data(), rest.data() + rest.size(), parent).ec != std::errc{}) return std::nullopt;
  return parent;
}

std::vector<pid_t> children_in_proc() {
  std::vector<pid_t> children;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return children;
  const pid_t self = ::getpid();
  while (const dirent* entry = ::readdir(proc)) {
    const std::string_view name = entry->d_name;
    pid_t pid = 0;
    // Entries such as "self" that do not start with a digit are skipped.
    if (std::from_chars(name.data(), name.data() + name.size(), pid).ec != std::errc{}) continue;
    std::ifstream file("/proc/" + std::string(name) + "/stat");
    std::string stat;
    if (std::getline(file, stat) && parent_in_stat(stat) == self) children.push_back(pid);
  }
  ::closedir(proc);
  return children;
}

}  // namespace

Status start_program(const Path& program, const std::vector<std::string>& args) {
  if (auto ok = refuse_nul(program); !ok) return ok;
  std::vector<char*> argv;
  // posix_spawn takes non-const char pointers, so argv points into local copies that outlive the
  // call; argv[0] is the program's path and the array ends with nullptr.
  std::string arg0 = program.native();
  argv.push_back(arg0.data());
  std::vector<std::string> copies = args;
  for (auto& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const CleanSpawn clean;
  // glibc reports a failed exec as the spawn's own error.
  int rc = ::posix_spawn(&pid, program.c_str(), clean.actions(), clean.attributes(), argv.data(), environ);
  // posix_spawn returns an errno value rather than setting errno, so rc itself is converted.
  if (rc != 0) return std::unexpected(error_from_errno(rc));
  reap_in_background("the started program " + program.string(), {pid});
  return {};
}

void reap_inherited_children() {
  // A process without children, as on every start but a restart, learns that from one call.
  siginfo_t info{};
  // WNOHANG returns at once and WNOWAIT leaves any ended child unreaped; waitid fails when the
  // process has no children, so /proc is scanned only when it has some.
  if (::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) != 0) return;
  if (auto children = children_in_proc(); !children.empty()) {
    reap_in_background("the children of the run before", children);
  }
}

std::optional<Path> find_program(const std::string& name) {
  // A name with a slash is returned as a path, unchecked.
  if (name.find('/') != std::string::npos) return Path(name);
  const char* path = std::getenv("PATH");
  std::string_view rest = path ? path : "/usr/local/bin:/usr/bin:/bin";
  while (!rest.empty()) {
    auto colon = rest.find(':');
    std::string_view dir = rest.substr(0, colon);
    rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
    // Entries are tried in order and the first with execute permission wins; an empty entry, as in
    // "a::b" or a leading colon, means the working folder.
    if (dir.empty()) dir = ".";
    Path candidate = Path(std::string(dir)) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

}  // namespace vp::os
