// The shell's parts that need no window: routing of calls, events, the main-thread queue, the headless
// application, threads.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <new>
#include <stdexcept>
#include <thread>

#include "support/log_capture.hpp"
#include "vp/shell/events.hpp"
#include "vp/shell/headless.hpp"
#include "vp/shell/main_queue.hpp"
#include "vp/shell/process.hpp"
#include "vp/shell/router.hpp"
#include "vp/shell/task_pool.hpp"

using namespace vp::shell;
using namespace std::chrono_literals;

namespace {

// Collects the one answer of a call.
struct Answer {
  // The promise is shared, so the Responder's callback can hold it apart from this Answer; a
  // promise takes one value, so a second reply to the same call would throw.
  std::shared_ptr<std::promise<Reply>> promise = std::make_shared<std::promise<Reply>>();
  std::future<Reply> future = promise->get_future();

  Responder responder() {
    return Responder([p = promise](Reply r) { p->set_value(std::move(r)); });
  }
  // Waits for the reply; a future is read once, so get and error together can be used only once on
  // each Answer.
  Reply get() { return future.get(); }
  // Gives "<no error>" for a Json reply, so a comparison that expects an error fails with a value
  // that can be read.
  std::string error() {
    auto r = get();
    return std::holds_alternative<ErrorText>(r) ? std::get<ErrorText>(r).text : "<no error>";
  }
};

// The request has no headers, and its caller is the headless application's main caller unless
// another is given.
InvokeRequest call(std::string name, Json args, Answer& answer, Caller caller = HeadlessApp::main_caller()) {
  return InvokeRequest{.name = std::move(name),
                       .payload = std::move(args),
                       .headers = {},
                       .caller = std::move(caller),
                       .responder = answer.responder()};
}

// Records each command it is handed and answers "handled", so a test can tell which calls reached
// it.
class RecordingFacility final : public Facility {
 public:
  explicit RecordingFacility(std::string name) : name_(std::move(name)) {}
  std::string_view name() const override { return name_; }
  void handle(const AppHandle&, std::string_view command, InvokeRequest request) override {
    seen.emplace_back(command);
    request.responder.respond(Json("handled"));
  }
  std::vector<std::string> seen;

 private:
  std::string name_;
};

// Grants each named command to local-origin callers in the window labelled "main" only, with empty
// webview and scope lists.
PermissionTable main_may(std::initializer_list<const char*> commands) {
  PermissionTable table;
  for (const char* c : commands)
    table.allowed[c] = {Grant{.origin = OriginKind::local, .windows = {"main"}, .webviews = {}, .scope = {}}};
  return table;
}

}  // namespace

TEST(Router, ProgramCommandsGoToTheHandlerFromAnyWindowAndUnknownNamesAreNotFound) {
  auto app = HeadlessApp::create({});
  const PermissionTable table;
  std::vector<std::string> handled, asked;
  // The handler returns false for names it does not take, and the router then answers "Command
  // <name> not found".
  Router router({}, &table, [&](const AppHandle&, InvokeRequest& r) {
    asked.push_back(r.name);
    if (r.name != "known") return false;
    handled.push_back(r.caller.label);
    r.responder.respond(Json(1));
    return true;
  });
  // The permission table has no say over the program's own commands: the handler checks its callers.
  const Caller other{.label = "settings", .fills_window = true, .local_origin = true};
  Answer known, from_other, unknown, no_facility;
  router.route(app, call("known", Json::object(), known));
  router.route(app, call("known", Json::object(), from_other, other));
  // Names are matched exactly: "Known" differs from "known" in case, so it is not found.
  router.route(app, call("Known", Json::object(), unknown));
  // A "|" alone does not make a shell command: the shell has no facility "foo".
  router.route(app, call("foo|bar", Json::object(), no_facility));
  EXPECT_EQ(std::get<Json>(known.get()), Json(1));
  EXPECT_EQ(std::get<Json>(from_other.get()), Json(1));
  EXPECT_EQ(unknown.error(), "Command Known not found");
  EXPECT_EQ(no_facility.error(), "Command foo|bar not found");
  EXPECT_EQ(handled, (std::vector<std::string>{"main", "settings"}));
  // The handler was asked about all four names, "foo|bar" included, before the router answered not
  // found.
  EXPECT_EQ(asked, (std::vector<std::string>{"known", "known", "Known", "foo|bar"}));
}

TEST(Router, ShellCommandsAreCheckedBeforeTheirFacility) {
  auto app = HeadlessApp::create({});
  const PermissionTable table = main_may({"window|close", "process|restart", "menu|new", "menu|no_such"});
  auto facility = std::make_unique<RecordingFacility>("window");
  auto* window = facility.get();
  std::vector<std::unique_ptr<Facility>> facilities;
  facilities.push_back(std::move(facility));
  bool handler_called = false;
  // Names of the shell's facilities never reach the program's handler, whether refused, not
  // offered or unknown.
  Router router(std::move(facilities), &table, [&](const AppHandle&, InvokeRequest&) {
    handler_called = true;
    return false;
  });

  struct Case {
    std::string name;
    Caller caller;
    std::string error;  // empty: handled by the facility
  };
  const Caller other{.label = "other", .fills_window = true, .local_origin = true};
  const Caller remote{.label = "main", .fills_window = true, .local_origin = false};
  // The permission is checked first, so "window|set_size" is refused although its facility is
  // registered; a granted name of an unregistered facility is "not offered" when the shell has
  // that command and "not found" when it does not.
  const Case cases[] = {
      {"window|close", HeadlessApp::main_caller(), ""},
      {"window|set_size", HeadlessApp::main_caller(), "Command window|set_size not allowed by ACL"},
      // A facility of the shell keeps the refusal even for a command it does not know.
      {"window|no_such", HeadlessApp::main_caller(), "Command window|no_such not allowed by ACL"},
      {"tray|no_such", HeadlessApp::main_caller(), "Command tray|no_such not allowed by ACL"},
      {"window|close", other, "Command window|close not allowed by ACL"},
      {"window|close", remote, "Command window|close not allowed by ACL"},
      // Granted, but no facility of that name is registered.
      {"process|restart", HeadlessApp::main_caller(), "Command process|restart is not offered by this shell"},
      {"menu|new", HeadlessApp::main_caller(), "Command menu|new is not offered by this shell"},
      // Granted by a careless table, but no command of the shell.
      {"menu|no_such", HeadlessApp::main_caller(), "Command menu|no_such not found"},
  };
  for (const auto& c : cases) {
    Answer answer;
    router.route(app, call(c.name, Json::object(), answer, c.caller));
    if (c.error.empty()) {
      EXPECT_EQ(std::get<Json>(answer.get()), Json("handled")) << c.name;
    } else {
      EXPECT_EQ(answer.error(), c.error) << c.name << " from " << c.caller.label;
    }
  }
  // Only the permitted call from "main" reached the facility, and it was handed the command part,
  // "close".
  EXPECT_EQ(window->seen, std::vector<std::string>{"close"});
  EXPECT_FALSE(handler_called);
}

TEST(EventFacility, KeepsListenersPerWebviewAndEmitsThroughTheApp) {
  std::vector<std::pair<std::string, Json>> emitted;
  // The application's emit callback records each event name and payload, so emits can be checked
  // without a window.
  auto app = HeadlessApp::create({}, [&](const std::string& e, const Json& p) { emitted.emplace_back(e, p); });
  auto registry = std::make_shared<EventRegistry>();
  auto facility = make_event_facility(registry);
  // Hands a command straight to the facility, past the router and its permission table, and waits
  // for its reply.
  auto run = [&](std::string_view command, Json args) {
    Answer answer;
    facility->handle(app, command, call("event|" + std::string(command), std::move(args), answer));
    return answer.get();
  };

  // listen answers with the handler id it was given.
  EXPECT_EQ(std::get<Json>(run("listen", {{"event", "shell://close-requested"}, {"handler", 7}})), Json(7));
  EXPECT_TRUE(registry->listens("main", "shell://close-requested"));
  EXPECT_FALSE(registry->listens("other", "shell://close-requested"));
  EXPECT_EQ(std::get<Json>(run("unlisten", {{"event", "shell://close-requested"}, {"eventId", 7}})), Json(nullptr));
  EXPECT_FALSE(registry->listens("main", "shell://close-requested"));

  // An emit without a payload carries null, as the first recorded event shows.
  run("emit", {{"event", "vp://open-updates"}});
  run("emit", {{"event", "progress"}, {"payload", {{"kind", "started"}}}});
  // To one web view only: the headless application has "main" alone.
  EXPECT_EQ(std::get<Json>(run("emit_to", {{"target", "main"}, {"event", "to-main"}, {"payload", 1}})), Json(nullptr));
  // Four emits, but only three events are recorded, because nothing is emitted toward "settings".
  run("emit_to", {{"target", "settings"}, {"event", "to-settings"}});
  ASSERT_EQ(emitted.size(), 3u);
  EXPECT_EQ(emitted[0], std::make_pair(std::string("vp://open-updates"), Json(nullptr)));
  EXPECT_EQ(emitted[1].second, (Json{{"kind", "started"}}));
  EXPECT_EQ(emitted[2], std::make_pair(std::string("to-main"), Json(1)));
  // A missing key is reported with the key and the command's name in a fixed wording.
  EXPECT_EQ(std::get<ErrorText>(run("emit_to", {{"event", "e"}})).text,
            "invalid args `target` for command `event|emit_to`: command event|emit_to missing required key target");

  auto missing = run("listen", {{"handler", 1}});
  EXPECT_EQ(std::get<ErrorText>(missing).text,
            "invalid args `event` for command `event|listen`: command event|listen missing required key event");
  // A handler id given as a string is refused: it has to be an i64.
  auto wrong = run("listen", {{"event", "e"}, {"handler", "1"}});
  EXPECT_EQ(std::get<ErrorText>(wrong).text,
            "invalid args `handler` for command `event|listen`: invalid type: string, expected i64");
}

TEST(EventRegistry, APageThatLoadsAnewHasNoListeners) {
  EventRegistry registry;
  registry.add("main", "a", 1);
  registry.add("main", "a", 2);
  // Removing listener 1 leaves listener 2 on "a", so "main" still listens; forget_webview then
  // drops all of its listeners at once.
  registry.remove("main", "a", 1);
  EXPECT_TRUE(registry.listens("main", "a"));
  registry.forget_webview("main");
  EXPECT_FALSE(registry.listens("main", "a"));
}

TEST(EventDispatchScript, CarriesAnyPayloadAsPlainAsciiJson) {
  EXPECT_EQ(event_dispatch_script("vp://open-updates", Json(nullptr)),
            "window.__VP_BRIDGE__ && window.__VP_BRIDGE__.__dispatch(\"vp://open-updates\", null);");
  // The event name holds a quote and script, and the payload holds U+2028, "</script>" and a
  // non-ASCII letter.
  const auto script = event_dispatch_script("e\");alert(1);//", Json{{"t", "\u2028</script>é"}});
  // The quote in the name is escaped, so it cannot close the string it sits in.
  EXPECT_NE(script.find(R"("e\");alert(1);//")"), std::string::npos);
  EXPECT_NE(script.find(R"(\u2028</script>\u00e9)"), std::string::npos);
}

TEST(MainQueue, RunsInOrderAndRefusesWorkOnceClosed) {
  int wakes = 0;
  // Counts the wake-ups the queue asks for.
  MainQueue queue([&] { ++wakes; });
  std::vector<int> order;
  EXPECT_TRUE(queue.post([&] { order.push_back(1); }));
  EXPECT_TRUE(queue.post([&] { order.push_back(2); }));
  queue.drain();
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  EXPECT_EQ(wakes, 1);  // one wake for a run of posts

  bool dropped_ran = false;
  EXPECT_TRUE(queue.post([&] { dropped_ran = true; }));
  // Close drops the work still queued: the post before close returned true, yet its work never
  // runs.
  queue.close();
  EXPECT_FALSE(queue.post([] {}));
  queue.drain();
  EXPECT_FALSE(dropped_ran);
}

TEST(Exceptions, WorkThatThrowsEndsAloneAndACallThatThrowsIsAnswered) {
  // A command handler that runs out of memory: the call is answered, the router goes on.
  Router router({}, nullptr, [](const AppHandle&, InvokeRequest& request) -> bool {
    // bad_alloc in a handler comes back to the caller as "the command ran out of memory".
    if (request.name == "boom") throw std::bad_alloc();
    request.responder.respond(Json("fine"));
    return true;
  });
  auto app = HeadlessApp::create({});
  Answer boom, fine;
  router.route(app, call("boom", Json::object(), boom));
  router.route(app, call("fine", Json::object(), fine));
  EXPECT_EQ(boom.error(), "the command ran out of memory");
  EXPECT_EQ(std::get<Json>(fine.get()), Json("fine"));

  // On the main queue and on the pool, what comes after a throwing piece of work still runs.
  MainQueue queue([] {});
  int ran = 0;
  queue.post([] { throw std::runtime_error("x"); });
  queue.post([&] { ++ran; });
  queue.drain();
  EXPECT_EQ(ran, 1);
  // A single worker runs the throwing task and then the next one on the same thread.
  TaskPool pool(1);
  std::promise<void> after;
  pool.post([] { throw std::runtime_error("x"); });
  pool.post([&] { after.set_value(); });
  // The ten-second limit makes a stuck pool fail the test instead of hanging it.
  EXPECT_EQ(after.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
}

TEST(Exceptions, WorkThatThrowsLeavesATraceInTheLog) {
  vp::test::LogCapture log;
  MainQueue queue([] {});
  queue.post([] { throw std::runtime_error("the queue's"); });
  queue.drain();
  TaskPool pool(1);
  pool.post([] { throw std::runtime_error("the pool's"); });
  pool.post([] { throw std::bad_alloc(); });
  // wait_for, because pool tasks log from another thread at times this thread does not know; a
  // runtime_error's text is logged after "the command failed: ".
  EXPECT_TRUE(log.wait_for("ignored: work on the main thread threw: the command failed: the queue's", 10s));
  EXPECT_TRUE(log.wait_for("ignored: a task on the pool threw: the command failed: the pool's", 10s));
  EXPECT_TRUE(log.wait_for("ignored: a task on the pool threw: the command ran out of memory", 10s));
}

TEST(TaskPool, WorkersAreNamedForDebuggersAndProcessLists) {
  TaskPool pool(2);
  std::promise<std::string> named;
  pool.post([&] {
    char name[16] = {};
    // 16 bytes hold the 15 characters of a thread name plus its NUL.
    pthread_getname_np(pthread_self(), name, sizeof name);
    named.set_value(name);
  });
  EXPECT_EQ(named.get_future().get(), "vp-pool");
}

TEST(TaskPool, OnceClosedTasksThatHaveNotStartedNeverDo) {
  TaskPool pool(1);
  std::promise<void> started, release;
  // Atomic, because the worker writes them while this thread reads them.
  std::atomic<bool> first_done{false}, later_ran{false};
  pool.post([&] {
    started.set_value();
    release.get_future().wait();
    first_done = true;
  });
  // Once the first task has started, the only worker is busy, so the next task can only wait in
  // the queue.
  started.get_future().wait();
  // Each task owns a token; a task dropped unstarted has let go of it when close or post returns.
  auto queued = std::make_shared<int>(0), posted = std::make_shared<int>(0);
  // The captured token is a second owner of the int; the weak_ptr expires only once the pool has
  // destroyed the task.
  pool.post([&, token = queued] { later_ran = true; });
  std::weak_ptr<int> queued_seen = queued, posted_seen = posted;
  queued.reset();
  // Closing drops the task still queued, and its token with it, before close returns.
  pool.close();
  EXPECT_TRUE(queued_seen.expired());
  // A post after close is refused, and the task is gone by the time post returns.
  pool.post([&, token = posted] { later_ran = true; });
  posted.reset();
  EXPECT_TRUE(posted_seen.expired());
  // The running task goes on to its end.
  release.set_value();
  while (!first_done) std::this_thread::yield();
  // The queued task never ran, even though the worker became free after close.
  EXPECT_FALSE(later_ran);
}

TEST(HeadlessApp, PostsWorkToTheMainThreadAndExitsWithTheGivenCode) {
  auto app = HeadlessApp::create({});
  const auto main_id = std::this_thread::get_id();
  std::atomic<int> ran_on_main{0};
  std::atomic<bool> task_off_main{false};
  constexpr int kPosts = 50;
  for (int i = 0; i < kPosts; ++i) {
    // Each task keeps the app alive through its copy of the pointer, runs off the main thread, and
    // posts work back to it.
    app->spawn_task([&, app] {
      task_off_main = std::this_thread::get_id() != main_id;
      app->run_on_main([&] { ran_on_main += std::this_thread::get_id() == main_id ? 1 : 0; });
    });
  }
  // Asks to exit with 3 only after all 50 posts have run on the main thread; detached, because it
  // ends by itself once exit is called.
  std::thread([app, &ran_on_main] {
    while (ran_on_main.load() < kPosts) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    app->exit(3);
  }).detach();
  // run drives the loop on this thread until exit, then returns the code asked for.
  EXPECT_EQ(app->run(), 3);
  EXPECT_EQ(ran_on_main.load(), kPosts);
  EXPECT_TRUE(task_off_main.load());
  // The loop has ended: further work is refused.
  EXPECT_FALSE(app->run_on_main([] {}));
}

TEST(HeadlessApp, AnExitAskedBeforeTheLoopEndsItAtOnceWithTheFirstCodeAskedFor) {
  auto app = HeadlessApp::create({});
  // An exit asked for before run: the first code, 5, counts, and the later 7 is ignored.
  app->exit(5);
  app->exit(7);
  EXPECT_EQ(app->run(), 5);
  // Once the loop has ended, nothing more is taken, on the main thread or the pool: what is handed over is
  // let go unstarted.
  auto token = std::make_shared<int>(0);
  const std::weak_ptr<int> seen = token;
  // Refused after the loop has ended; together with spawn_task, nothing keeps a copy of the token,
  // so it expires once it is reset.
  EXPECT_FALSE(app->run_on_main([token] {}));
  app->spawn_task([token] {});
  token.reset();
  EXPECT_TRUE(seen.expired());
}
