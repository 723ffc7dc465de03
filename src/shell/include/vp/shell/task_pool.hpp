// A fixed pool of worker threads for the command tasks.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>

namespace vp::shell {

class TaskPool {
 public:
  // The name of every worker, as debuggers and the system's process lists show it.
  static constexpr std::string_view kThreadName = "vp-pool";

  // Starts that many workers (at least one). A worker that cannot be started is noted in the log; a
  // pool that can start none ends the process.
  explicit TaskPool(std::size_t threads);
  // Idle workers end; a worker that is still running a task ends after it. Nothing is waited for, so a
  // task that blocks can never hold up the end of the process.
  ~TaskPool();
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;

  // Any thread. Tasks start in the order they were given. After close the task is dropped unstarted.
  void post(std::function<void()> task);
  // Tasks that have not started never start; running ones go on. For the end of the program, where the
  // file writes' own end then refuses new writes.
  void close();

  // One worker per core, at least two.
  [[nodiscard]] static std::size_t default_size();

 private:
  struct Shared;
  static void work(const std::shared_ptr<Shared>& shared);
  std::shared_ptr<Shared> shared_;
};

}  // namespace vp::shell
