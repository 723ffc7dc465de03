/*
 * Runs the application on one main event loop, with a queue for work that must run on the main
 * thread and a pool of threads for background tasks. run_loop must be called on the main thread
 * and runs until end_loop records an exit code and quits the loop. After the loop it closes the
 * queue and the pool.
 */
#include "vp/shell/main_loop_app.hpp"

#include <utility>

#include "vp/os/forced_end.hpp"
#include "vp/os/process.hpp"
#include "vp/shell/process.hpp"

namespace vp::shell {

MainLoopApp::MainLoopApp(Context context, std::unique_ptr<EventLoop> loop, std::size_t pool_threads)
    : context_(std::move(context)),
      main_thread_(std::this_thread::get_id()),
      loop_(std::move(loop)),
      queue_([this] { loop_->wake(queue_); }),
      pool_(pool_threads) {}

MainLoopApp::~MainLoopApp() { queue_.close(); }

int MainLoopApp::run_loop() {
  expect_main_thread(*this);
  loop_->on_end_request([this](int signal) {
    // The first end request asks the app to end normally; a second one forces the end and quits
    // the loop with code 0.
    if (!std::exchange(end_requested_, true)) return end_requested();
    // Asked again while ending: the end waits for nothing any more.
    os::force_end(signal);
    end_loop(0);
  });
  // If an exit code was already set before the loop started, the loop is not run at all.
  if (!exit_code_) loop_->run();
  queue_.close();
  pool_.close();
  return exit_code_.value_or(0);
}

void MainLoopApp::end_loop(int code) {
  expect_main_thread(*this);
  // Only the first code is kept, so a later end_loop cannot change it.
  if (!exit_code_) exit_code_ = code;
  loop_->quit();
}

bool MainLoopApp::run_on_main(std::function<void()> work) {
  return queue_.run_or_post(on_main_thread(), std::move(work));
}

void MainLoopApp::exit(int code) {
  // If the main queue is closed and refuses the work, the process is ended directly with the code.
  if (!MainLoopApp::run_on_main([this, code] { end_loop(code); })) end_process(code);
}

void MainLoopApp::spawn_task(std::function<void()> task) { pool_.post(std::move(task)); }

std::expected<std::filesystem::path, std::string> MainLoopApp::app_data_dir() const {
  auto base = os::user_data_dir();
  if (!base) return std::unexpected(std::move(base.error().text));
  return *base / context_.config.identifier;
}

}  // namespace vp::shell
