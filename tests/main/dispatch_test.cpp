// The command dispatcher and the start-up handshake, on a small fake application.
#include "vp/main/dispatch.hpp"

#include <gtest/gtest.h>

#include <set>

#include "vp/shell/args.hpp"

using namespace vp;
using shell::Json;

namespace {

class FakeWebview final : public shell::Webview {
 public:
  FakeWebview(std::string label, bool fills) : label_(std::move(label)), fills_(fills) {}
  std::string label() const override { return label_; }
  bool fills_window() const override { return fills_; }
  std::expected<void, std::string> show() override {
    if (fail_next_show) {
      fail_next_show = false;
      return std::unexpected(std::string("the window cannot be shown"));
    }
    ++shows;
    return {};
  }
  bool request_show() override { return ++other_requests, true; }
  bool request_unminimize() override { return ++other_requests, true; }
  bool request_focus() override { return ++other_requests, true; }

  int shows = 0;
  int other_requests = 0;
  bool fail_next_show = false;

 private:
  std::string label_;
  bool fills_;
};

// Runs tasks when asked, so a test sees what was started and what was answered at once.
class FakeApp final : public shell::App {
 public:
  const shell::Context& context() const override { return context_; }
  bool on_main_thread() const override { return true; }  // the test's thread plays the main thread
  bool run_on_main(std::function<void()> work) override { return work(), true; }
  void exit(int code) override { exits.push_back(code); }
  std::shared_ptr<shell::Webview> webview(std::string_view label) override {
    for (auto& v : views) {
      if (v->label() == label) return v;
    }
    return nullptr;
  }
  void emit(std::string, Json) override {}
  void spawn_task(std::function<void()> task) override { tasks.push_back(std::move(task)); }
  bool message_box_blocking(const shell::MessageBox&) override { return false; }
  std::expected<std::filesystem::path, std::string> app_data_dir() const override {
    return std::unexpected(std::string("none"));
  }

  shell::Context context_;
  std::vector<std::shared_ptr<FakeWebview>> views;
  std::vector<std::function<void()>> tasks;
  std::vector<int> exits;
};

struct Call {
  shell::InvokeRequest request;
  std::shared_ptr<std::vector<shell::Reply>> answers = std::make_shared<std::vector<shell::Reply>>();
};

Call make_call(std::string name, shell::Caller caller = {.label = "main", .fills_window = true, .local_origin = true},
               shell::Payload payload = Json::object()) {
  Call c;
  c.request.name = std::move(name);
  c.request.payload = std::move(payload);
  c.request.caller = std::move(caller);
  c.request.responder = shell::Responder([answers = c.answers](shell::Reply r) { answers->push_back(std::move(r)); });
  return c;
}

std::string error_of(const shell::Reply& reply) {
  return std::holds_alternative<shell::ErrorText>(reply) ? std::get<shell::ErrorText>(reply).text : "<not an error>";
}

class Dispatch : public ::testing::Test {
 protected:
  void SetUp() override {
    main::startup_ready_flag.store(false);
    app = std::make_shared<FakeApp>();
    window = std::make_shared<FakeWebview>("main", true);
    app->views.push_back(window);
  }
  void TearDown() override { main::startup_ready_flag.store(false); }

  shell::Reply ready(shell::Caller caller = {.label = "main", .fills_window = true, .local_origin = true}) {
    auto c = make_call("startup_ready", std::move(caller));
    EXPECT_TRUE(main::dispatch_command(app, c.request));
    EXPECT_EQ(c.answers->size(), 1u);  // inline: answered before dispatch returns
    return c.answers->empty() ? shell::Reply(Json("<none>")) : c.answers->front();
  }

  std::shared_ptr<FakeApp> app;
  std::shared_ptr<FakeWebview> window;
};

}  // namespace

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

TEST_F(Dispatch, OnlyTheExactNameMatches) {
  for (const char* name : {"STARTUP_READY", "Startup_ready", "startup_ready ", " startup_ready", "startup",
                           "startup_ready\n", "startup_readyx", "", "window|close"}) {
    auto c = make_call(name);
    EXPECT_FALSE(main::dispatch_command(app, c.request)) << '"' << name << '"';
    EXPECT_TRUE(c.answers->empty()) << "the shell answers an unknown name, not the dispatcher";
  }
  EXPECT_EQ(window->shows, 0);
  EXPECT_FALSE(main::startup_ready_flag.load());
}

TEST_F(Dispatch, TaskCommandsStartOneTaskAndAnswerFromIt) {
  for (const auto& entry : main::command_table()) {
    if (entry.mode != main::RunMode::task || entry.handler == nullptr) continue;
    app->tasks.clear();
    // Raw bytes where named arguments are expected, or the other way round: the task answers an error.
    auto c = make_call(std::string(entry.name), {.label = "main", .fills_window = true, .local_origin = true},
                       shell::Bytes{1, 2, 3});
    ASSERT_TRUE(main::dispatch_command(app, c.request)) << entry.name;
    EXPECT_TRUE(c.answers->empty()) << entry.name << " answered before its task ran";
    ASSERT_EQ(app->tasks.size(), 1u) << entry.name;
    auto task = std::move(app->tasks.front());
    app->tasks.clear();
    task();
    EXPECT_EQ(c.answers->size(), 1u) << entry.name << " must answer exactly once";
  }
}

TEST_F(Dispatch, StartupReadyShowsTheMainWindowOnce) {
  EXPECT_EQ(std::get<Json>(ready()), Json(nullptr));
  EXPECT_EQ(window->shows, 1);
  EXPECT_TRUE(main::startup_ready_flag.load());

  EXPECT_EQ(std::get<Json>(ready()), Json(nullptr));
  EXPECT_EQ(window->shows, 1) << "a second startup_ready must not show the window again";
  EXPECT_EQ(window->other_requests, 0) << "no focus, unminimize or other request follows the show";
  EXPECT_TRUE(app->tasks.empty());
}

TEST_F(Dispatch, StartupReadyRefusesOtherCallers) {
  auto other = std::make_shared<FakeWebview>("settings", true);
  app->views.push_back(other);
  struct Case {
    shell::Caller caller;
    std::string error;
  };
  const Case cases[] = {
      {{.label = "main", .fills_window = false, .local_origin = true}, "current webview is not a WebviewWindow"},
      {{.label = "settings", .fills_window = true, .local_origin = true}, "Unexpected startup window"},
      {{.label = "Main", .fills_window = true, .local_origin = true}, "Unexpected startup window"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of(ready(c.caller)), c.error) << c.caller.label;
  EXPECT_EQ(window->shows + other->shows, 0);
  EXPECT_FALSE(main::startup_ready_flag.load());
}

TEST_F(Dispatch, AFailedShowLeavesTheFlagClearForTheRetry) {
  window->fail_next_show = true;
  EXPECT_EQ(error_of(ready()), "the window cannot be shown");
  EXPECT_FALSE(main::startup_ready_flag.load());
  EXPECT_EQ(std::get<Json>(ready()), Json(nullptr));
  EXPECT_EQ(window->shows, 1);
  EXPECT_TRUE(main::startup_ready_flag.load());
}

TEST_F(Dispatch, MainWindowIsTheMainWebviewThatFillsAWindow) {
  EXPECT_EQ(main::main_window(app), window);
  app->views = {std::make_shared<FakeWebview>("main", false)};
  EXPECT_EQ(main::main_window(app), nullptr);
  app->views.clear();
  EXPECT_EQ(main::main_window(app), nullptr);
}
