// The program's update commands: the notification under a session bus of its own with a stand-in
// notification service, and the hand-over to a stand-in installer.
#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>
#include <thread>

#include "support/calls.hpp"
#include "support/command_body.hpp"
#include "support/fake_app.hpp"
#include "support/temp_dir.hpp"
#include "tools.hpp"
#include "vp/main/host_config.hpp"
#include "vp/update/installer_handover.hpp"
#include "vp/update/minisign.hpp"
#include "vp/update/notify.hpp"
#include "vp/update/settings.hpp"

namespace vp::main {
namespace {

using namespace std::chrono_literals;
using shell::Json;
using test::call_body;
using test::command_body;
using test::error_of;
using test::json_of;

// The program's own names and icon, as the host context carries them.
std::shared_ptr<test::FakeApp> make_app() {
  // Empty endpoint and key; the host's package name and window icon are added on top.
  auto context = test::updater_context("", "");
  context.package.package_name = std::string(kPackageName);
  context.icon_png = window_icon_png();
  return test::FakeApp::create(std::move(context));
}

// The stand-in notification service; `click_after_ms` < 0: it never reports a click. `capabilities`: what
// it answers to GetCapabilities, names separated by commas.
class NotificationService {
 public:
  explicit NotificationService(const std::filesystem::path& record, int click_after_ms = -1,
                               const std::string& capabilities = "actions,body")
      : record_(record), helper_(args(record, click_after_ms, capabilities)) {}

  // The service script writes "ready" as its first line once it is up; any other first line,
  // including none, means it did not start.
  [[nodiscard]] bool ready() const { return helper_.first_line() == "ready"; }
  [[nodiscard]] std::vector<Json> notifications() const {
    std::vector<Json> out;
    // The service appends one JSON object per line; a record file that does not exist reads as
    // empty and gives no notifications.
    std::istringstream lines(test::read_file(record_));
    for (std::string line; std::getline(lines, line);) out.push_back(Json::parse(line));
    return out;
  }
  bool wait_for_notifications(std::size_t count, std::chrono::milliseconds timeout) const {
    const auto end = std::chrono::steady_clock::now() + timeout;
    // Polls every 20 ms because the service writes its record on its own schedule.
    while (notifications().size() < count) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(20ms);
    }
    return true;
  }

 private:
  static std::vector<std::string> args(const std::filesystem::path& record, int click_after_ms,
                                       const std::string& capabilities) {
    std::vector<std::string> a = {"/usr/bin/python3", test::test_data("notification_service.py").string(),
                                  record.string(), "--capabilities", capabilities};
    // With no --click-after, the service never reports a click.
    if (click_after_ms >= 0) a.insert(a.end(), {"--click-after", std::to_string(click_after_ms)});
    return a;
  }
  std::filesystem::path record_;
  test::Helper helper_;
};

Json notify_args(const std::string& title, const std::string& body) { return {{"title", title}, {"body", body}}; }

// Runs first: no service owns the name on this bus yet.
TEST(NotifyUpdate, WithoutANotificationServiceAnswersFalse) {
  auto app = make_app();
  auto reply = call_body(command_body("notify_update"), app, "notify_update", notify_args("T", "B"));
  EXPECT_EQ(json_of(reply), Json(false)) << error_of(reply);
}

// The test's data and cache folders (ctest sets them) hold no icon theme with the program's icon: it is
// shown from a file of its own.
TEST(NotifyUpdate, ShowsUnderTheProgramsNameIconAndDesktopEntryAndAClickOpensUpdates) {
  test::TempDir dir;
  NotificationService service(dir / "record", 100);
  ASSERT_TRUE(service.ready());
  // The cache icon is seeded with stale bytes; the checks below expect the current window icon to
  // replace them.
  const auto icon = std::filesystem::path(g_get_user_cache_dir()) / kIdentifier / "velloran-planner.png";
  std::filesystem::create_directories(icon.parent_path());
  test::write_file(icon, "the icon of an older version");
  auto app = make_app();
  const std::string title = "Velloran Planner 1.4.1 is available";
  const std::string body = "Click to open Settings > Updates.";
  auto reply = call_body(command_body("notify_update"), app, "notify_update", notify_args(title, body));
  EXPECT_EQ(json_of(reply), Json(true)) << error_of(reply);

  ASSERT_TRUE(app->wait_for_event("vp://open-updates", 5s));
  const auto events = app->emitted("vp://open-updates");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_TRUE(events[0].payload.is_null());
  // The window is raised in this exact order: unminimize, then show, then focus.
  EXPECT_EQ(app->window_requests(), (std::vector<std::string>{"unminimize", "show", "focus"}));

  const auto shown = service.notifications();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0]["app_name"], "Velloran Planner");
  EXPECT_EQ(shown[0]["app_icon"], "file://" + icon.string());
  const auto png = window_icon_png();
  EXPECT_EQ(test::read_file(icon), std::string(png.begin(), png.end()));
  EXPECT_EQ(shown[0]["hints"], (Json{{"desktop-entry", "velloran-planner"}}));
  EXPECT_EQ(shown[0]["summary"], title);
  EXPECT_EQ(shown[0]["body"], body);
  EXPECT_EQ(shown[0]["actions"][0], "default");
}

TEST(NotifyUpdate, EmptyTextsAndMarkupCharactersArriveAsSent) {
  test::TempDir dir;
  NotificationService service(dir / "record");
  ASSERT_TRUE(service.ready());
  auto app = make_app();
  EXPECT_EQ(json_of(call_body(command_body("notify_update"), app, "notify_update", notify_args("", ""))), Json(true));
  EXPECT_EQ(
      json_of(call_body(command_body("notify_update"), app, "notify_update", notify_args("A & <B> \"C\" 'D'", "x"))),
      Json(true));
  const auto shown = service.notifications();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0]["summary"], "");
  EXPECT_EQ(shown[0]["body"], "");
  EXPECT_EQ(shown[1]["summary"], "A & <B> \"C\" 'D'");
}

TEST(NotifyUpdate, TheBodyIsEscapedOnlyForAServiceThatReadsMarkupInIt) {
  const std::string title = "Keys & <Ctrl>+Q";
  const std::string body = "<b>bold</b> & <Ctrl>+Q > &amp;";
  // Each pair gives a GetCapabilities answer and the body expected to arrive: escaped, even an
  // existing &amp;, only when "body-markup" is listed.
  const std::pair<const char*, std::string> cases[] = {
      {"actions,body", body},
      {"", body},
      {"actions,body,body-markup", "&lt;b&gt;bold&lt;/b&gt; &amp; &lt;Ctrl&gt;+Q &gt; &amp;amp;"},
      {"body-markup", "&lt;b&gt;bold&lt;/b&gt; &amp; &lt;Ctrl&gt;+Q &gt; &amp;amp;"},
  };
  for (const auto& [capabilities, shown_body] : cases) {
    // Each case gets its own folder, service and application, so one case's record cannot leak
    // into the next.
    test::TempDir dir;
    NotificationService service(dir / "record", -1, capabilities);
    ASSERT_TRUE(service.ready()) << capabilities;
    auto app = make_app();
    EXPECT_EQ(json_of(call_body(command_body("notify_update"), app, "notify_update", notify_args(title, body))),
              Json(true))
        << capabilities;
    const auto shown = service.notifications();
    ASSERT_EQ(shown.size(), 1u) << capabilities;
    EXPECT_EQ(shown[0]["summary"], title) << "the summary is never markup";
    EXPECT_EQ(shown[0]["body"], shown_body) << capabilities;
  }
}

TEST(NotifyUpdate, AClickAfterTheWindowIsGoneOnlyTellsThePage) {
  test::TempDir dir;
  NotificationService service(dir / "record", 100);
  ASSERT_TRUE(service.ready());
  auto app = make_app();
  // With no views, the click must still emit the event but raise no window.
  app->set_views({});
  EXPECT_EQ(json_of(call_body(command_body("notify_update"), app, "notify_update", notify_args("T", "B"))), Json(true));
  ASSERT_TRUE(app->wait_for_event("vp://open-updates", 5s));
  EXPECT_TRUE(app->window_requests().empty());
}

TEST(NotifyUpdate, AClickReportedByAnotherConnectionIsIgnored) {
  test::TempDir dir;
  // The real click comes after 2 seconds; the spoofing helper reports a click for the same id
  // sooner, from its own connection, and that click must produce no event in the first 700 ms.
  NotificationService service(dir / "record", 2000);
  ASSERT_TRUE(service.ready());
  auto app = make_app();
  EXPECT_EQ(json_of(call_body(command_body("notify_update"), app, "notify_update", notify_args("T", "B"))), Json(true));
  const auto id = service.notifications().at(0)["id"].get<int>();
  test::Helper spoof(
      {"/usr/bin/python3", test::test_data("notification_service.py").string(), "--spoof", std::to_string(id)});
  EXPECT_FALSE(app->wait_for_event("vp://open-updates", 700ms));
  EXPECT_TRUE(app->wait_for_event("vp://open-updates", 5s)) << "the service's own click still counts";
}

TEST(NotifyUpdate, TextsThatXmlRefusesAnswerFalseAndShowNothing) {
  test::TempDir dir;
  NotificationService service(dir / "record");
  ASSERT_TRUE(service.ready());
  auto app = make_app();
  // \x01 is a control character that XML refuses, so the command answers false before anything is
  // sent.
  EXPECT_EQ(json_of(call_body(command_body("notify_update"), app, "notify_update", notify_args("bell \x01", "B"))),
            Json(false));
  EXPECT_TRUE(service.notifications().empty());
}

TEST(NotifyUpdate, ArgumentErrorsAndARefusedHandOver) {
  auto app = make_app();
  EXPECT_EQ(error_of(call_body(command_body("notify_update"), app, "notify_update", Json{{"body", "B"}})),
            "invalid args `title` for command `notify_update`: command notify_update missing required key title");
  EXPECT_EQ(error_of(call_body(command_body("notify_update"), app, "notify_update", Json{{"title", "T"}, {"body", 3}})),
            "invalid args `body` for command `notify_update`: invalid type: integer, expected a string");
  // From here on run_on_main refuses work, and the command must answer with the fixed error text.
  app->set_main_loop_gone(true);
  EXPECT_EQ(error_of(call_body(command_body("notify_update"), app, "notify_update", notify_args("T", "B"))),
            std::string(update::kMainThreadGone));
}

TEST(NotifyUpdate, AMainThreadBusyPastTheDeadlineAnswersFalseButStillShows) {
  test::TempDir dir;
  NotificationService service(dir / "record");
  ASSERT_TRUE(service.ready());
  auto app = make_app();
  // Occupies the loop thread for 5.5 seconds, past the command's deadline; the notification is
  // expected once the loop is free.
  ASSERT_TRUE(app->run_on_main([] { std::this_thread::sleep_for(5500ms); }));
  EXPECT_EQ(json_of(call_body(command_body("notify_update"), app, "notify_update", notify_args("late", "B"))),
            Json(false));
  EXPECT_TRUE(service.wait_for_notifications(1, 5s));
}

class InstallFromFile : public ::testing::Test {
 protected:
  // Writes the file and sets its mode; the default 0755 makes it executable.
  std::filesystem::path installer(const std::string& name, const std::string& content, int mode = 0755) {
    auto path = dir_ / name;
    test::write_file(path, content);
    ::chmod(path.c_str(), static_cast<mode_t>(mode));
    return path;
  }
  test::TempDir dir_;
  std::shared_ptr<test::FakeApp> app_ = make_app();
};

TEST_F(InstallFromFile, StartsTheInstallerWithItsArgumentsAndEndsTheProgram400msLater) {
  // The arguments go to a temporary file that is then renamed, so the polling below never reads a
  // half-written list.
  const auto path = installer("velloran-planner_1.4.1_x64-setup.exe",
                              "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/args.tmp\"\n"
                              "mv \"$(dirname \"$0\")/args.tmp\" \"$(dirname \"$0\")/args\"\n");
  const auto called = std::chrono::steady_clock::now();
  auto reply = call_body(command_body("install_from_file"), app_, "install_from_file", Json{{"path", path.string()}});
  EXPECT_EQ(error_of(reply), "");
  EXPECT_TRUE(json_of(reply).is_null());

  ASSERT_EQ(app_->wait_for_exit(5s), 0);
  // The program must end no sooner than 400 ms after the call.
  EXPECT_GE(app_->exit_time() - called, 400ms);
  const auto end = std::chrono::steady_clock::now() + 5s;
  while (!std::filesystem::exists(dir_ / "args") && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_EQ(test::read_file(dir_ / "args"), "/P\n/R\n/UPDATE\n");
}

TEST_F(InstallFromFile, RefusalsChangeNothingAndTheProgramKeepsRunning) {
  const std::string refusal(update::kInstallerRefusal);
  std::filesystem::create_directories(dir_ / "velloran-setup.exe");
  // In order: a path that does not exist, a folder, three names that the installer rules refuse, a
  // file that is not executable, and a file that cannot be executed.
  const std::pair<std::string, std::string> cases[] = {
      {(dir_ / "missing-velloran-setup.exe").string(), refusal},
      {(dir_ / "velloran-setup.exe").string(), refusal},
      {installer("velloran-planner.exe", "#!/bin/sh\ntouch ran\n").string(), refusal},
      {installer("my-velloran-setup.exe", "#!/bin/sh\ntouch ran\n").string(), refusal},
      {installer("velloran_setup.exe", "#!/bin/sh\ntouch ran\n").string(), refusal},
      {installer("velloran-planner_1.4.1_x64-setup.exe", "#!/bin/sh\n", 0644).string(),
       "The installer could not be started: Permission denied (os error 13)"},
      {installer("velloran-bad-setup.exe", "not a program", 0755).string(),
       "The installer could not be started: Exec format error (os error 8)"},
  };
  for (const auto& [path, error] : cases) {
    EXPECT_EQ(error_of(call_body(command_body("install_from_file"), app_, "install_from_file", Json{{"path", path}})),
              error)
        << path;
  }
  EXPECT_EQ(error_of(call_body(command_body("install_from_file"), app_, "install_from_file", Json::object())),
            "invalid args `path` for command `install_from_file`: command install_from_file missing required key path");
  // None of the refusals may end the program.
  EXPECT_FALSE(app_->wait_for_exit(600ms));
}

TEST(UpdateSettings, TheBuiltInSettingsAreUsable) {
  shell::Config config;
  config.plugins.emplace("updater", update_settings());
  ::unsetenv("VP_UPDATE_ENDPOINT");
  ::unsetenv("VP_UPDATE_PUBKEY");
  auto settings = update::read_settings(config);
  ASSERT_TRUE(settings) << settings.error();
  ASSERT_EQ(settings->endpoints.size(), 1u);
  EXPECT_TRUE(settings->endpoints[0].starts_with("https://")) << settings->endpoints[0];
  EXPECT_TRUE(settings->endpoints[0].ends_with("/updates/latest.json"));
  // The built-in public key must parse as a minisign key.
  auto key = update::parse_public_key(settings->pubkey);
  EXPECT_TRUE(key) << key.error();
}

}  // namespace
}  // namespace vp::main
