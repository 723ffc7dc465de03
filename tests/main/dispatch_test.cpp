// The command dispatcher and the start-up handshake, on the fake application: commands are dispatched on its
// main thread, and its tasks are held, so a test sees what was started and what was answered at once.
#include "vp/main/dispatch.hpp"

#include <gtest/gtest.h>

#include <set>

#include "support/calls.hpp"
#include "support/fake_app.hpp"
#include "vp/shell/args.hpp"

using namespace vp;
using shell::Json;
using test::error_of;

namespace {

// Pairs a request with a shared list of answers. The responder captures the shared_ptr, so answers
// given later from a held task still land where the test looks.
struct Call {
  shell::InvokeRequest request;
  std::shared_ptr<std::vector<shell::Reply>> answers = std::make_shared<std::vector<shell::Reply>>();
};

// The default caller is a local "main" view that fills its window, the one caller `startup_ready`
// accepts. The default payload is an empty JSON object.
Call make_call(std::string name, shell::Caller caller = {.label = "main", .fills_window = true, .local_origin = true},
               shell::Payload payload = Json::object()) {
  Call c;
  c.request.name = std::move(name);
  c.request.payload = std::move(payload);
  c.request.caller = std::move(caller);
  // Each reply is appended rather than replacing the last one, so a command that answers twice, or
  // never, shows up in the count.
  c.request.responder = shell::Responder([answers = c.answers](shell::Reply r) { answers->push_back(std::move(r)); });
  return c;
}

class Dispatch : public ::testing::Test {
 protected:
  // Dispatches on the main thread, as the shell does; the answers are in `c.answers` when it returns.
  bool dispatch_on_main(Call& c) {
    // `dispatch_command` returns whether the name was found in the command table. Each test shares
    // one `startup_` across its calls, so a second `startup_ready` sees what the first one left
    // behind.
    return app_->on_main([&] { return main::dispatch_command(app_, c.request, startup_); });
  }

  shell::Reply ready(shell::Caller caller = {.label = "main", .fills_window = true, .local_origin = true}) {
    auto c = make_call("startup_ready", std::move(caller));
    EXPECT_TRUE(dispatch_on_main(c));
    EXPECT_EQ(c.answers->size(), 1u);  // inline: answered before dispatch returns
    return c.answers->empty() ? shell::Reply(Json("<none>")) : c.answers->front();
  }

  // Holds the page-ready flag that `startup_ready` sets and that the tests read back.
  main::Startup startup_;
  // Tasks are held: a task command only queues its work, and the work runs when a test takes it
  // with `take_tasks` and calls it.
  std::shared_ptr<test::FakeApp> app_ = test::FakeApp::create({}, test::FakeApp::Tasks::held);
  std::shared_ptr<test::FakeWebview> window_ = app_->main_view();
};

}  // namespace

// A set of names the same size as the table (27) proves that no name appears twice. Exactly two
// entries run inline on the caller, and every other mode is left to the task test below.
TEST_F(Dispatch, TheTableHoldsTheTwentySevenNamesTwoOfThemInline) {
  const auto table = main::command_table();
  ASSERT_EQ(table.size(), 27u);
  std::set<std::string_view> names, inline_names;
  for (const auto& entry : table) {
    names.insert(entry.name);
    if (entry.mode == main::RunMode::inline_on_caller) inline_names.insert(entry.name);
  }
  EXPECT_EQ(names.size(), 27u);
  EXPECT_EQ(inline_names, (std::set<std::string_view>{"startup_ready", "install_from_file"}));
}

// The fake's main thread is a thread of its own, so that the dispatcher's check that it runs there holds
// in the tests as it does in the program.
TEST_F(Dispatch, RunsOnTheMainThreadOnly) {
  EXPECT_FALSE(app_->on_main_thread());
  EXPECT_TRUE(app_->on_main([&] { return app_->on_main_thread(); }));
  // The threadsafe style runs the death statement in a freshly started copy of the test binary,
  // which suits a process that already has the application's own main-thread thread running.
  // `EXPECT_DEBUG_DEATH` expects the death only in debug builds.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEBUG_DEATH(
      {
        auto c = make_call("startup_ready");
        (void)main::dispatch_command(app_, c.request, startup_);
      },
      "on_main_thread");
}

TEST_F(Dispatch, OnlyTheExactNameMatches) {
  // Near misses of a real name: changed case, leading or trailing whitespace, a prefix, an extra
  // character, the empty name and a shell command name with '|'. Lookup is exact, so each one
  // returns false.
  for (const char* name : {"STARTUP_READY", "Startup_ready", "startup_ready ", " startup_ready", "startup",
                           "startup_ready\n", "startup_readyx", "", "window|close"}) {
    auto c = make_call(name);
    EXPECT_FALSE(dispatch_on_main(c)) << '"' << name << '"';
    EXPECT_TRUE(c.answers->empty()) << "the shell answers an unknown name, not the dispatcher";
  }
  // No near miss reached the effects of `startup_ready`: no show and no ready flag.
  EXPECT_EQ(window_->shows(), 0);
  EXPECT_FALSE(startup_.page_ready());
}

TEST_F(Dispatch, TaskCommandsStartOneTaskAndAnswerFromIt) {
  for (const auto& entry : main::command_table()) {
    if (entry.mode != main::RunMode::task) continue;
    // Raw bytes where named arguments are expected, or the other way round: the task answers an error.
    auto c = make_call(std::string(entry.name), {.label = "main", .fills_window = true, .local_origin = true},
                       shell::Bytes{1, 2, 3});
    ASSERT_TRUE(dispatch_on_main(c)) << entry.name;
    EXPECT_TRUE(c.answers->empty()) << entry.name << " answered before its task ran";
    // `take_tasks` empties the held queue, so each iteration counts only the task its own command
    // started.
    auto tasks = app_->take_tasks();
    ASSERT_EQ(tasks.size(), 1u) << entry.name;
    tasks.front()();
    EXPECT_EQ(c.answers->size(), 1u) << entry.name << " must answer exactly once";
  }
}

TEST_F(Dispatch, StartupReadyShowsTheMainWindowOnce) {
  // A successful `startup_ready` answers JSON null.
  EXPECT_EQ(std::get<Json>(ready()), Json(nullptr));
  EXPECT_EQ(window_->shows(), 1);
  EXPECT_TRUE(startup_.page_ready());

  EXPECT_EQ(std::get<Json>(ready()), Json(nullptr));
  EXPECT_EQ(window_->shows(), 1) << "a second startup_ready must not show the window again";
  EXPECT_TRUE(window_->requests().empty()) << "no focus, unminimize or other request follows the show";
  EXPECT_TRUE(app_->take_tasks().empty());
}

TEST_F(Dispatch, StartupReadyRefusesOtherCallers) {
  auto other = std::make_shared<test::FakeWebview>("settings", true);
  app_->add_view(other);
  struct Case {
    shell::Caller caller;
    std::string error;
  };
  // Label matching is case-sensitive, so "Main" is refused like "settings". A "main" caller that
  // does not fill a window gets its own error text.
  const Case cases[] = {
      {{.label = "main", .fills_window = false, .local_origin = true}, "current webview is not a WebviewWindow"},
      {{.label = "settings", .fills_window = true, .local_origin = true}, "Unexpected startup window"},
      {{.label = "Main", .fills_window = true, .local_origin = true}, "Unexpected startup window"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of(ready(c.caller)), c.error) << c.caller.label;
  // A refused caller shows neither the main window nor the other view.
  EXPECT_EQ(window_->shows() + other->shows(), 0);
  EXPECT_FALSE(startup_.page_ready());
}

TEST_F(Dispatch, AFailedShowLeavesThePageNotReadyForTheRetry) {
  // Only the next show fails. The page stays not ready, so the retry runs the show again, and the
  // count of 1 shows that the failed attempt was not counted as a show.
  window_->fail_next_show();
  EXPECT_EQ(error_of(ready()), "the window cannot be shown");
  EXPECT_FALSE(startup_.page_ready());
  EXPECT_EQ(std::get<Json>(ready()), Json(nullptr));
  EXPECT_EQ(window_->shows(), 1);
  EXPECT_TRUE(startup_.page_ready());
}

// The main window is the view labelled "main" and only if it fills a window. A "main" view that
// does not, or no views at all, gives nullptr.
TEST_F(Dispatch, MainWindowIsTheMainWebviewThatFillsAWindow) {
  EXPECT_EQ(main::main_window(app_), window_);
  app_->set_views({std::make_shared<test::FakeWebview>("main", false)});
  EXPECT_EQ(main::main_window(app_), nullptr);
  app_->set_views({});
  EXPECT_EQ(main::main_window(app_), nullptr);
}
