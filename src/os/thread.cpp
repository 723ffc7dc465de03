/*
 * Starts pthreads for Thread and start_detached through one helper. The name and body travel in a
 * heap Start record whose ownership passes to the new thread, which names itself and runs the
 * body. A Thread owns a Native holding the pthread id; join waits once and frees it, so a joined
 * or moved-from handle does nothing.
 */
#include "vp/os/thread.hpp"

#include <pthread.h>

#include <memory>
#include <string>
#include <utility>

namespace vp::os {
namespace {

// The kernel keeps 15 bytes of a thread's name and the terminating zero.
constexpr std::size_t kNameBytes = 15;

struct Start {
  std::string name;
  std::function<void()> body;
};

void* thread_main(void* arg) {
  const std::unique_ptr<Start> start(static_cast<Start*>(arg));
  // A longer name is cut to the kernel's limit: "vp-reaper-worker-1" becomes "vp-reaper-worke".
  if (!start->name.empty()) pthread_setname_np(pthread_self(), start->name.substr(0, kNameBytes).c_str());
  start->body();
  return nullptr;
}

Result<pthread_t> start_thread(std::string_view name, std::function<void()> body, std::size_t stack_size,
                               bool detached) {
  pthread_attr_t attr;
  if (const int rc = pthread_attr_init(&attr); rc != 0) return std::unexpected(error_from_errno(rc));
  int rc = 0;
  if (stack_size != 0) rc = pthread_attr_setstacksize(&attr, stack_size);
  if (rc == 0 && detached) rc = pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  pthread_t thread{};
  auto start = std::make_unique<Start>(Start{std::string(name), std::move(body)});
  // A failed attribute step skips pthread_create, and the attributes are destroyed on every path
  // after init.
  if (rc == 0) rc = pthread_create(&thread, &attr, thread_main, start.get());
  pthread_attr_destroy(&attr);
  if (rc != 0) return std::unexpected(error_from_errno(rc));
  // Released only after pthread_create succeeds; on any failure the unique_ptr still frees the
  // record.
  static_cast<void>(start.release());  // the thread owns it now
  return thread;
}

}  // namespace

struct Thread::Native {
  pthread_t thread;
};

Result<Thread> Thread::start(std::string_view name, std::function<void()> body, std::size_t stack_size) {
  auto thread = start_thread(name, std::move(body), stack_size, false);
  if (!thread) return std::unexpected(thread.error());
  return Thread(new Native{*thread});
}

Thread::Thread(Thread&& other) noexcept : native_(std::exchange(other.native_, nullptr)) {}

Thread::~Thread() { join(); }

void Thread::join() {
  if (native_ == nullptr) return;
  pthread_join(native_->thread, nullptr);
  delete std::exchange(native_, nullptr);
}

Status start_detached(std::string_view name, std::function<void()> body) {
  auto thread = start_thread(name, std::move(body), 0, true);
  if (!thread) return std::unexpected(thread.error());
  return {};
}

}  // namespace vp::os
