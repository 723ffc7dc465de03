/*
 * FakeApp stands in for the shell application in the update tests. Construction starts a thread
 * that runs a GLib main loop on a private context, and run_on_main queues work onto it. The
 * destructor joins spawned tasks, quits that loop and joins its thread. Events, exit requests and
 * window requests from the code under test are recorded under one mutex, and a condition variable
 * wakes the wait_ helpers. call_facility and call_body build an InvokeRequest whose responder
 * fulfils a shared promise, then block on its future with a timeout.
 */
#include "fake_app.hpp"

#include <glib.h>

#include <future>

namespace vp::test {
namespace {

class FakeWebview final : public shell::Webview {
 public:
  explicit FakeWebview(FakeApp* app) : app_(app) {}
  std::string label() const override { return "main"; }
  bool fills_window() const override { return true; }
  std::expected<void, std::string> show() override {
    app_->record_window_request("show");
    return {};
  }
  bool request_show() override { return record("show"); }
  bool request_unminimize() override { return record("unminimize"); }
  bool request_focus() override { return record("focus"); }

 private:
  bool record(const char* what) {
    app_->record_window_request(what);
    return true;
  }
  FakeApp* app_;
};

// A missing answer becomes an error reply, so a command that never responds fails the test instead
// of hanging it.
shell::Reply wait_reply(std::future<shell::Reply>& answer, std::chrono::seconds timeout) {
  if (answer.wait_for(timeout) != std::future_status::ready) return shell::reply_error("test: no answer in time");
  return answer.get();
}

using Promise = std::shared_ptr<std::promise<shell::Reply>>;

// The responder's lambda owns a share of the promise, so the promise stays alive for as long as
// the responder does, even after the test stops waiting.
shell::InvokeRequest make_request(const std::string& name, shell::Json args, const Promise& promise) {
  shell::InvokeRequest request;
  request.name = name;
  request.payload = std::move(args);
  request.caller = shell::Caller{"main", true, true};
  request.responder = shell::Responder([promise](shell::Reply reply) { promise->set_value(std::move(reply)); });
  return request;
}

}  // namespace

// One endpoint, the given key and a passive install mode under the "updater" plugin, for code that
// reads updater settings from the context.
shell::Context FakeApp::context_for(const std::string& endpoint, const std::string& pubkey,
                                    const std::string& version) {
  shell::Context context;
  context.config.product_name = "Velloran Planner";
  context.config.version = version;
  context.config.identifier = "com.marvossen.velloranplanner";
  shell::Json updater = shell::Json::object();
  updater["endpoints"] = shell::Json::array({endpoint});
  updater["pubkey"] = pubkey;
  updater["windows"] = shell::Json{{"installMode", "passive"}};
  context.config.plugins.emplace("updater", std::move(updater));
  return context;
}

std::shared_ptr<FakeApp> FakeApp::create(shell::Context context) {
  // The main thread may drop the last reference (a notification's click handler holds one); the loop
  // cannot end and be joined from inside, so the application is then destroyed on a thread of its own.
  return std::shared_ptr<FakeApp>(new FakeApp(std::move(context)), [](FakeApp* app) {
    // Compared against the loop thread, which runs the click handlers; a detached thread then does
    // the delete, which quits and joins that loop thread.
    if (std::this_thread::get_id() == app->main_thread_.get_id()) {
      std::thread([app] { delete app; }).detach();
    } else {
      delete app;
    }
  });
}

FakeApp::FakeApp(shell::Context context) : context_(std::move(context)) {
  // A context of its own: work for the main thread never runs on the thread that posts it.
  auto* main_context = g_main_context_new();
  auto* loop = g_main_loop_new(main_context, FALSE);
  loop_ = loop;
  // Making the context thread-default on the loop thread means sources created there attach to
  // this loop; the thread runs until the destructor quits the loop.
  main_thread_ = std::thread([main_context, loop] {
    g_main_context_push_thread_default(main_context);
    g_main_loop_run(loop);
    g_main_context_pop_thread_default(main_context);
  });
}

// Order matters: tasks are joined first so none can still post to the loop, the quit is queued on
// the loop's own context, the thread is joined, and only then are the context and loop released.
FakeApp::~FakeApp() {
  join_tasks();
  auto* loop = static_cast<GMainLoop*>(loop_);
  g_main_context_invoke(
      g_main_loop_get_context(loop),
      [](gpointer l) -> gboolean {
        g_main_loop_quit(static_cast<GMainLoop*>(l));
        return G_SOURCE_REMOVE;
      },
      loop);
  main_thread_.join();
  g_main_context_unref(g_main_loop_get_context(loop));
  g_main_loop_unref(loop);
}

// The work is boxed on the heap; the destroy callback deletes the box after the call, or if the
// source is dropped without running.
bool FakeApp::run_on_main(std::function<void()> work) {
  {
    std::lock_guard lock(mutex_);
    if (main_gone_) return false;
  }
  auto* boxed = new std::function<void()>(std::move(work));
  g_main_context_invoke_full(
      g_main_loop_get_context(static_cast<GMainLoop*>(loop_)), G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  return true;
}

// Only the first code and its time are kept, so a later exit cannot move the time that the delay
// checks measure.
void FakeApp::exit(int code) {
  std::lock_guard lock(mutex_);
  if (!exit_code_) {
    exit_code_ = code;
    exit_time_ = std::chrono::steady_clock::now();
  }
  changed_.notify_all();
}

// Answers a fresh FakeWebview on each call, and null for any label but "main" or after
// set_has_window(false).
std::shared_ptr<shell::Webview> FakeApp::webview(std::string_view label) {
  std::lock_guard lock(mutex_);
  if (label != "main" || !has_window_) return nullptr;
  return std::make_shared<FakeWebview>(this);
}

void FakeApp::emit(std::string event, shell::Json payload) {
  std::lock_guard lock(mutex_);
  // The notify wakes any wait_for_event call so it can rescan the list.
  emitted_.push_back({std::move(event), std::move(payload)});
  changed_.notify_all();
}

void FakeApp::spawn_task(std::function<void()> task) {
  std::lock_guard lock(mutex_);
  // The thread starts running at once; it is joined later by join_tasks or by the destructor.
  tasks_.emplace_back(std::move(task));
}

// Threads are swapped out under the lock and joined without it, so a task that calls emit or
// spawn_task cannot deadlock; tasks spawned meanwhile wait for the next call.
void FakeApp::join_tasks() {
  std::vector<std::thread> tasks;
  {
    std::lock_guard lock(mutex_);
    tasks.swap(tasks_);
  }
  for (auto& t : tasks) {
    // The last reference to the application may be dropped by one of its own tasks.
    if (t.get_id() == std::this_thread::get_id()) {
      t.detach();
    } else {
      t.join();
    }
  }
}

void FakeApp::set_main_loop_gone(bool gone) {
  std::lock_guard lock(mutex_);
  main_gone_ = gone;
}

void FakeApp::set_has_window(bool has) {
  std::lock_guard lock(mutex_);
  has_window_ = has;
}

std::vector<Emitted> FakeApp::emitted() const {
  std::lock_guard lock(mutex_);
  return emitted_;
}

std::vector<Emitted> FakeApp::emitted(const std::string& event) const {
  std::vector<Emitted> out;
  // The overload without arguments copies the list under the lock; filtering then runs on that
  // copy with no lock held.
  for (auto& e : emitted()) {
    if (e.event == event) out.push_back(e);
  }
  return out;
}

bool FakeApp::wait_for_event(const std::string& event, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  // Events emitted before the call also count; false only when the timeout passes with no matching
  // event.
  return changed_.wait_for(lock, timeout, [&] {
    for (const auto& e : emitted_) {
      if (e.event == event) return true;
    }
    return false;
  });
}

std::vector<std::string> FakeApp::window_requests() const {
  std::lock_guard lock(mutex_);
  return window_requests_;
}

void FakeApp::record_window_request(std::string what) {
  std::lock_guard lock(mutex_);
  window_requests_.push_back(std::move(what));
}

std::optional<int> FakeApp::wait_for_exit(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  // nullopt when no exit request arrives before the timeout.
  changed_.wait_for(lock, timeout, [&] { return exit_code_.has_value(); });
  return exit_code_;
}

std::chrono::steady_clock::time_point FakeApp::exit_time() const {
  std::lock_guard lock(mutex_);
  return exit_time_;
}

shell::Reply call_facility(shell::Facility& facility, const shell::AppHandle& app, const std::string& full_name,
                           shell::Json args, std::chrono::seconds timeout) {
  auto promise = std::make_shared<std::promise<shell::Reply>>();
  auto answer = promise->get_future();
  // The command is the text after the first '|': "update|check" gives "check"; with no '|', npos +
  // 1 wraps to 0 and the whole name is used.
  const std::string command = full_name.substr(full_name.find('|') + 1);
  facility.handle(app, command, make_request(full_name, std::move(args), promise));
  return wait_reply(answer, timeout);
}

shell::Reply call_body(Body body, const shell::AppHandle& app, const std::string& name, shell::Json args,
                       std::chrono::seconds timeout) {
  auto promise = std::make_shared<std::promise<shell::Reply>>();
  auto answer = promise->get_future();
  auto request = make_request(name, std::move(args), promise);
  // The body may answer from another thread after it returns; the wait below covers both cases.
  body(app, request);
  return wait_reply(answer, timeout);
}

std::string error_of(const shell::Reply& reply) {
  const auto* error = std::get_if<shell::ErrorText>(&reply);
  return error != nullptr ? error->text : std::string();
}

shell::Json json_of(const shell::Reply& reply) {
  const auto* json = std::get_if<shell::Json>(&reply);
  // A discarded value differs from JSON null, so a null answer can be told apart from an error.
  return json != nullptr ? *json : shell::Json(shell::Json::value_t::discarded);
}

}  // namespace vp::test
