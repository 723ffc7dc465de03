// Files outside the workspace, and the file manager started through stand-ins: a recording xdg-open
// first on PATH, and a recording FileManager1 service on a private session bus.
#include "vp/fsops/external.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <thread>

#include "support/temp_dir.hpp"
#include "vp/fsops/errors.hpp"
#include "vp/shell/file_manager.hpp"

namespace vp::fsops {
namespace {

using fsops::coded_text;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Collapses any result to "ok" or its coded error text, dropping the success value.
template <class T>
std::string answer(const CodedResult<T>& got) {
  return got ? "ok" : coded_text(got.error());
}

TEST(ReadExternal, WholeFileEmptyFileAndMissingFile) {
  test::TempDir dir;
  // The length argument keeps the embedded NUL, which a plain literal would cut off.
  test::write_file(dir / "pic.png", std::string("\x89PNG\0\x01", 6));
  EXPECT_EQ(read_external((dir / "pic.png").string()), (os::Bytes{0x89, 'P', 'N', 'G', 0, 1}));
  test::write_file(dir / "empty", "");
  // An empty file reads as an empty byte vector, not as an error.
  EXPECT_EQ(read_external((dir / "empty").string()), os::Bytes{});
  const std::string missing = (dir / "missing.xlsx").string();
  EXPECT_EQ(answer(read_external(missing)), "NOT_FOUND: read " + missing + ": No such file or directory (os error 2)");
}

class WriteExternal : public ::testing::Test {
 protected:
  test::TempDir dir_;
  // Copies the text into a byte vector and passes it on as a read-only span.
  std::string write(const std::string& body, const std::string& path) {
    os::Bytes bytes(body.begin(), body.end());
    return answer(write_external(path, std::span<const std::uint8_t>(bytes)));
  }
};

// names_in shows only backup.json, so no temporary or backup file is left beside it after the
// replacement.
TEST_F(WriteExternal, ReplacesTheFileLeavingNothingElse) {
  test::write_file(dir_ / "backup.json", "old contents");
  EXPECT_EQ(write("{\"new\":1}", dir_.str() + "/backup.json"), "ok");
  EXPECT_EQ(test::read_file(dir_ / "backup.json"), "{\"new\":1}");
  EXPECT_EQ(test::names_in(dir_.path()), std::vector<std::string>{"backup.json"});
}

TEST_F(WriteExternal, Refusals) {
  const std::string missing = (dir_ / "no-folder").string();
  // The missing folder is named in the error, and it is not created.
  EXPECT_EQ(write("x", missing + "/f.json"), "UNAVAILABLE: folder is not available: " + missing);
  EXPECT_TRUE(fs::is_empty(dir_.path()));
}

// Stand-ins for the file manager, recording into one file, one line per start.
class FileManager : public ::testing::Test {
 protected:
  test::TempDir dir_;
  fs::path record_ = dir_ / "record";
  fs::path root_ = dir_ / "My Plans";
  // setenv changes the whole test process, so the original values are kept for TearDown to put
  // back.
  std::optional<std::string> saved_path_, saved_bus_;
  std::vector<pid_t> started_;
  // Numbers the bus sockets so two buses in one test never share a path.
  int buses_ = 0;

  // Puts dir_/bin first on PATH so the recording script is found instead of the real xdg-open.
  void SetUp() override {
    os::set_file_manager(&shell::ask_file_manager);  // as the program does at start-up
    saved_path_ = env("PATH");
    saved_bus_ = env("DBUS_SESSION_BUS_ADDRESS");
    fs::create_directories(root_ / "Genshin Impact");
    fs::create_directory(dir_ / "bin");
    // The script logs its argument count and first argument, e.g. "xdg-open 1 /tmp/x/My Plans".
    test::write_file(dir_ / "bin/xdg-open",
                     "#!/bin/sh\nprintf 'xdg-open %s %s\\n' \"$#\" \"$1\" >> '" + record_.string() + "'\n");
    // owner_all includes the execute bit the shell needs to run the script.
    fs::permissions(dir_ / "bin/xdg-open", fs::perms::owner_all);
    ::setenv("PATH", (dir_.str() + "/bin:/usr/bin:/bin").c_str(), 1);
    // No bus at all unless a test starts one.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + dir_.str() + "/no-bus").c_str(), 1);
  }

  void TearDown() override {
    // Buses are stopped before the environment is restored, while the saved values are still
    // untouched.
    stop_bus();
    restore("PATH", saved_path_);
    restore("DBUS_SESSION_BUS_ADDRESS", saved_bus_);
  }

  void stop_bus() {
    for (pid_t pid : started_) ::kill(pid, SIGTERM);
    started_.clear();
    for (const char* leftover : {"ready", "services/org.freedesktop.FileManager1.service"}) {
      fs::remove(dir_ / leftover);
    }
  }

  static std::optional<std::string> env(const char* name) {
    const char* value = std::getenv(name);
    // An unset variable gives nullopt, keeping it apart from one set to an empty string.
    return value ? std::optional<std::string>(value) : std::nullopt;
  }
  static void restore(const char* name, const std::optional<std::string>& value) {
    // A variable that was unset at the start is unset again rather than left empty.
    if (value)
      ::setenv(name, value->c_str(), 1);
    else
      ::unsetenv(name);
  }

  static std::string run(const std::string& command) {
    std::string out;
    // If popen fails, the loop never runs and the empty string is returned.
    FILE* pipe = ::popen(command.c_str(), "r");
    char buffer[512];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    if (pipe) ::pclose(pipe);
    return out;
  }

  // The record once it holds `lines` lines (the stand-ins run on their own, after the command answered).
  std::string recorded(std::size_t lines, std::chrono::milliseconds limit = 10s) {
    // Polls every 20 ms until the record holds enough lines or the limit passes, then returns
    // whatever it has. A test expecting no start passes a short limit.
    const auto end = std::chrono::steady_clock::now() + limit;
    std::string text;
    do {
      text = test::read_file(record_);
      if (static_cast<std::size_t>(std::ranges::count(text, '\n')) >= lines) break;
      std::this_thread::sleep_for(20ms);
    } while (std::chrono::steady_clock::now() < end);
    return text;
  }

  // A private session bus; the stand-in service runs from the start or is started by the bus itself.
  void start_bus(bool activated) {
    const std::string stand_in =
        fs::absolute(std::string(std::getenv("VP_TEST_DATA")) + "/data/file_manager_stand_in.py");
    fs::create_directory(dir_ / "services");
    // A socket of its own for each bus: a stopped bus removes its socket path when it gets round to it.
    const std::string socket = dir_.str() + "/bus-" + std::to_string(++buses_);
    // A session bus that listens only on the new socket, finds services in dir_/services, and lets
    // any client send, eavesdrop and own any name.
    test::write_file(dir_ / "bus.conf",
                     "<busconfig><type>session</type><listen>unix:path=" + socket +
                         "</listen>"
                         "<servicedir>" +
                         dir_.str() +
                         "/services</servicedir>"
                         "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                         "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
    if (activated) {
      test::write_file(dir_ / "services/org.freedesktop.FileManager1.service",
                       "[D-BUS Service]\nName=org.freedesktop.FileManager1\nExec=/usr/bin/python3 " + stand_in + " " +
                           record_.string() + "\n");
    }
    // Both options print to standard output, the address line first and then the pid; the parsing
    // below depends on that order.
    std::string out =
        run("dbus-daemon --config-file='" + dir_.str() + "/bus.conf' --fork --print-address=1 --print-pid=1");
    auto newline = out.find('\n');
    ASSERT_NE(newline, std::string::npos) << out;
    std::string address = out.substr(0, newline);
    started_.push_back(static_cast<pid_t>(std::stol(out.substr(newline + 1))));
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    if (activated) return;
    const fs::path ready = dir_ / "ready";
    std::string pid = run("/usr/bin/python3 '" + stand_in + "' '" + record_.string() + "' '" + ready.string() +
                          "' >/dev/null 2>&1 & echo $!");
    started_.push_back(static_cast<pid_t>(std::stol(pid)));
    for (int i = 0; i < 500 && !fs::exists(ready); ++i) std::this_thread::sleep_for(20ms);
    ASSERT_TRUE(fs::exists(ready));
  }
};

// With no reachable bus, every call falls back to xdg-open. A missing folder is created, then
// opened. Revealing an entry opens its parent folder, and revealing the root opens dir_, with or
// without a trailing slash.
TEST_F(FileManager, FallsBackToXdgOpen) {
  test::write_file(root_ / "notes.txt", "x");
  const fs::path created = dir_ / "new folder/deeper";
  struct Case {
    const char* what;
    std::function<std::string()> call;
    std::string expected;
  };
  const Case cases[] = {
      {"open a missing folder", [&] { return answer(open_folder(created.string())); }, created.string()},
      {"open a file", [&] { return answer(open_folder((root_ / "notes.txt").string())); },
       (root_ / "notes.txt").string()},
      {"reveal a game folder", [&] { return answer(reveal_file(root_.string(), "Genshin Impact")); }, root_.string()},
      {"reveal the root", [&] { return answer(reveal_file(root_.string(), "")); }, dir_.str()},
      {"reveal the root written with a slash", [&] { return answer(reveal_file(root_.string() + "/", "")); },
       dir_.str()},
  };
  for (const auto& c : cases) {
    // Each case starts with no record, so its single line stands alone.
    fs::remove(record_);
    EXPECT_EQ(c.call(), "ok") << c.what;
    EXPECT_EQ(recorded(1), "xdg-open 1 " + c.expected + "\n") << c.what;
  }
  EXPECT_TRUE(fs::is_directory(created));
  EXPECT_TRUE(fs::is_regular_file(root_ / "notes.txt"));
}

// "-v" is resolved against the working folder into an absolute path, so the script gets a path
// rather than an option. The folder is also created.
TEST_F(FileManager, RelativePathIsTakenAgainstTheWorkingFolderAndNeverReadAsAnOption) {
  const fs::path before = fs::current_path();
  fs::current_path(dir_.path());
  auto got = answer(open_folder("-v"));
  // The working folder is restored right after the call, before the checks, so later tests and
  // TearDown see the original one.
  fs::current_path(before);
  EXPECT_EQ(got, "ok");
  EXPECT_EQ(recorded(1), "xdg-open 1 " + dir_.str() + "/-v\n");
  EXPECT_TRUE(fs::is_directory(dir_ / "-v"));
}

TEST_F(FileManager, RevealOfAMissingEntryStartsNothing) {
  EXPECT_EQ(answer(reveal_file(root_.string(), "Genshin Impact/gone.png")),
            "NOT_FOUND: Genshin Impact/gone.png not found");
  EXPECT_EQ(answer(reveal_file((dir_ / "no-root").string(), "a")), "NOT_FOUND: a not found");
  EXPECT_EQ(answer(reveal_file(root_.string(), "../x")), "INVALID_PATH: unsafe relative path: ../x");
  // Waits only 300 ms, because here the record is expected to stay empty.
  EXPECT_EQ(recorded(1, 300ms), "");
}

TEST_F(FileManager, StartFailuresAreReportedWithTheirContext) {
  ::setenv("PATH", (dir_.str() + "/empty-bin").c_str(), 1);
  EXPECT_EQ(answer(open_folder(root_.string())), "NOT_FOUND: open folder: No such file or directory (os error 2)");
  EXPECT_EQ(answer(reveal_file(root_.string(), "")), "NOT_FOUND: show file: No such file or directory (os error 2)");
  // A regular file blocks the parent of the folder to be made, and the failure is reported before
  // any start is tried.
  test::write_file(dir_ / "blocker", "");
  EXPECT_EQ(answer(open_folder((dir_ / "blocker/sub").string())),
            "EXISTS: folder not available: File exists (os error 17)");
}

TEST_F(FileManager, UsesTheFileManagerServiceWhenTheBusHasOne) {
  test::write_file(root_ / "Genshin Impact/a b.png", "png");
  // The service receives file URIs with spaces encoded as %20.
  const std::string uri_root = "file://" + dir_.str() + "/My%20Plans";
  for (bool activated : {false, true}) {
    SCOPED_TRACE(activated ? "started by the bus" : "already running");
    start_bus(activated);
    fs::remove(record_);
    EXPECT_EQ(answer(open_folder(root_.string())), "ok");
    EXPECT_EQ(recorded(1), "ShowFolders " + uri_root + "\n");
    EXPECT_EQ(answer(reveal_file(root_.string(), "Genshin Impact/a b.png")), "ok");
    // The reveal call is appended after the earlier open call, hence the wait for two lines.
    EXPECT_EQ(recorded(2), "ShowFolders " + uri_root + "\nShowItems " + uri_root + "/Genshin%20Impact/a%20b.png\n");
    stop_bus();
  }
}

}  // namespace
}  // namespace vp::fsops
