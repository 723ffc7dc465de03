/*
 * A test application whose main thread is a std::thread that constructs it, turns its own GLib
 * loop and deletes it; the shared_ptr's deleter stops that loop from elsewhere and joins the
 * thread. What code under test asks for is appended under one mutex, and the condition variable
 * changed_ wakes waits for events and exits. Tasks either get a thread each, joined at the end, or
 * are held for the test to run. FakeWebview keeps its own mutex for its shows and requests.
 */
#include "support/fake_app.hpp"

#include <cstdlib>
#include <utility>

#include "vp/shell/glib_loop.hpp"

namespace vp::test {

std::expected<void, std::string> FakeWebview::show() {
  std::lock_guard lock(mutex_);
  // exchange clears the flag, so just one show fails, and a failed show is not counted.
  if (std::exchange(fail_next_show_, false)) return std::unexpected(std::string("the window cannot be shown"));
  ++shows_;
  return {};
}

void FakeWebview::fail_next_show() {
  std::lock_guard lock(mutex_);
  fail_next_show_ = true;
}

int FakeWebview::shows() const {
  std::lock_guard lock(mutex_);
  return shows_;
}

std::vector<std::string> FakeWebview::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

bool FakeWebview::record(const char* what) {
  std::lock_guard lock(mutex_);
  requests_.emplace_back(what);
  // Every request is reported as accepted.
  return true;
}

struct FakeApp::Running {
  std::thread thread;
};

std::shared_ptr<FakeApp> FakeApp::create(shell::Context context, Tasks tasks) {
  auto running = std::make_shared<Running>();
  std::promise<FakeApp*> made;
  auto app = made.get_future();
  // made is captured by reference; create blocks on the future until it is set, so it outlives its
  // use.
  running->thread = std::thread([&made, context = std::move(context), tasks]() mutable {
    // The thread that constructs the application is its main thread; it turns the loop until the
    // application is let go, then destroys it.
    auto* created = new FakeApp(std::move(context), tasks);
    made.set_value(created);
    created->run_loop();
    delete created;
  });
  // The deleter holds running, so the thread object lives until end() has joined it.
  return std::shared_ptr<FakeApp>(app.get(), [running](FakeApp* ended) { end(ended, running); });
}

void FakeApp::end(FakeApp* app, const std::shared_ptr<Running>& running) {
  // The main thread may drop the last reference (a notification's click handler holds one). It cannot wait
  // for itself, and its loop must not end before what is already due there (GLib's own clean-up) has run:
  // the end is asked for from a thread of its own.
  if (running->thread.get_id() == std::this_thread::get_id()) {
    std::thread([app, running] { end(app, running); }).detach();
    return;
  }
  app->join_tasks();  // a task that drops the last reference is let go, not waited for
  // The base class's run_on_main is called so that set_main_loop_gone(true) cannot keep the loop
  // from ending.
  if (!app->MainLoopApp::run_on_main([app] { app->end_loop(0); })) std::abort();
  running->thread.join();
}

// views_ begins with the main view alone, so webview("main") finds it until set_views replaces the
// list.
FakeApp::FakeApp(shell::Context context, Tasks tasks)
    : MainLoopApp(std::move(context), std::make_unique<shell::GlibLoop>(shell::GlibLoop::Context::own), 1),
      task_mode_(tasks),
      main_view_(std::make_shared<FakeWebview>()),
      views_{main_view_} {}

bool FakeApp::run_on_main(std::function<void()> work) {
  {
    std::lock_guard lock(mutex_);
    if (main_gone_) return false;
  }
  return MainLoopApp::run_on_main(std::move(work));
}

void FakeApp::exit(int code) {
  std::lock_guard lock(mutex_);
  // exit_time_ marks the first exit only; later codes are just appended.
  if (exits_.empty()) exit_time_ = std::chrono::steady_clock::now();
  exits_.push_back(code);
  changed_.notify_all();
}

std::shared_ptr<shell::Webview> FakeApp::webview(std::string_view label) {
  std::lock_guard lock(mutex_);
  for (const auto& view : views_) {
    if (view->label() == label) return view;
  }
  return nullptr;
}

void FakeApp::emit(std::string event, shell::Json payload) {
  std::lock_guard lock(mutex_);
  emitted_.push_back({std::move(event), std::move(payload)});
  changed_.notify_all();
}

void FakeApp::spawn_task(std::function<void()> task) {
  std::lock_guard lock(mutex_);
  if (task_mode_ == Tasks::held) {
    held_.push_back(std::move(task));
  } else {
    threads_.emplace_back(std::move(task));
  }
}

bool FakeApp::message_box_blocking(const shell::MessageBox& box) {
  std::size_t shown = 0;
  std::function<void()> while_open;
  {
    std::lock_guard lock(mutex_);
    boxes_.push_back(box);
    shown = boxes_.size();
    while_open = while_box_open_;
  }
  // The lock is let go around while_open, so it may call boxes() or set answers without deadlock.
  if (while_open) while_open();
  std::lock_guard lock(mutex_);
  // Boxes are numbered from 1 in the order they open. With answers {true}, the first box gets
  // true, and the second finds 2 > 1 and gets false.
  return shown <= box_answers_.size() && box_answers_[shown - 1];
}

void FakeApp::set_main_loop_gone(bool gone) {
  std::lock_guard lock(mutex_);
  main_gone_ = gone;
}

void FakeApp::set_views(std::vector<std::shared_ptr<FakeWebview>> views) {
  std::lock_guard lock(mutex_);
  views_ = std::move(views);
}

void FakeApp::add_view(std::shared_ptr<FakeWebview> view) {
  std::lock_guard lock(mutex_);
  views_.push_back(std::move(view));
}

void FakeApp::set_box_answers(std::vector<bool> answers, std::function<void()> while_open) {
  std::lock_guard lock(mutex_);
  box_answers_ = std::move(answers);
  while_box_open_ = std::move(while_open);
}

std::vector<shell::MessageBox> FakeApp::boxes() const {
  std::lock_guard lock(mutex_);
  return boxes_;
}

std::vector<Emitted> FakeApp::emitted() const {
  std::lock_guard lock(mutex_);
  return emitted_;
}

std::vector<Emitted> FakeApp::emitted(const std::string& event) const {
  std::vector<Emitted> out;
  // emitted() copies the list under the lock; filtering the copy needs none.
  for (auto& e : emitted()) {
    if (e.event == event) out.push_back(e);
  }
  return out;
}

bool FakeApp::wait_for_event(const std::string& event, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  // An event emitted before the call already satisfies the predicate, so the wait ends at once.
  return changed_.wait_for(lock, timeout, [&] {
    for (const auto& e : emitted_) {
      if (e.event == event) return true;
    }
    return false;
  });
}

std::vector<int> FakeApp::exits() const {
  std::lock_guard lock(mutex_);
  return exits_;
}

std::optional<int> FakeApp::wait_for_exit(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, timeout, [&] { return !exits_.empty(); });
  // After a timeout with no exit the answer is nullopt; otherwise it is the first code, even when
  // more came.
  return exits_.empty() ? std::nullopt : std::optional<int>(exits_.front());
}

std::chrono::steady_clock::time_point FakeApp::exit_time() const {
  std::lock_guard lock(mutex_);
  return exit_time_;
}

std::vector<std::function<void()>> FakeApp::take_tasks() {
  std::lock_guard lock(mutex_);
  return std::exchange(held_, {});
}

void FakeApp::join_tasks() {
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(mutex_);
    // Joining outside the lock lets a task still running call spawn_task or emit without deadlock.
    threads.swap(threads_);
  }
  for (auto& t : threads) {
    // A thread cannot join itself, which happens when a task's own thread runs end().
    if (t.get_id() == std::this_thread::get_id()) {
      t.detach();
    } else {
      t.join();
    }
  }
}

}  // namespace vp::test
