/*
 * Starts named, optionally sized pthreads that run a std::function. start_thread puts the name and
 * the body in a heap-allocated Start and passes its raw pointer to pthread_create. thread_main
 * takes that pointer back into a unique_ptr, so the Start is freed when the body returns.
 * run_on_thread blocks its caller until the body has finished, while spawn_detached returns at
 * once.
 */
#include "vp/shell/thread.hpp"

#include <pthread.h>

#include <cstring>
#include <memory>

namespace vp::shell {
namespace {

struct Start {
  std::string name;
  std::function<void()> body;
};

void* thread_main(void* arg) {
  // This takes ownership of the Start that start_thread released. It is deleted when thread_main
  // returns.
  std::unique_ptr<Start> start(static_cast<Start*>(arg));
  if (!start->name.empty()) {
    // The kernel keeps at most 15 characters of a thread's name.
    pthread_setname_np(pthread_self(), start->name.substr(0, 15).c_str());
  }
  start->body();
  return nullptr;
}

std::expected<pthread_t, std::string> start_thread(std::string_view name, std::size_t stack_size, bool detached,
                                                   std::function<void()> body) {
  pthread_attr_t attr;
  if (int rc = pthread_attr_init(&attr); rc != 0) return std::unexpected(std::string(std::strerror(rc)));
  int rc = 0;
  // A stack size of 0 keeps the default stack. Each later step runs only while rc is still 0.
  if (stack_size != 0) rc = pthread_attr_setstacksize(&attr, stack_size);
  if (rc == 0 && detached) rc = pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  pthread_t thread{};
  auto start = std::make_unique<Start>(Start{std::string(name), std::move(body)});
  if (rc == 0) rc = pthread_create(&thread, &attr, thread_main, start.get());
  // The attributes are destroyed on every path once pthread_create has used them or been skipped.
  pthread_attr_destroy(&attr);
  if (rc != 0) return std::unexpected(std::string(std::strerror(rc)));
  // The Start is released only after a successful create. On failure the unique_ptr still owns it
  // and frees it, because no thread ever received the pointer.
  static_cast<void>(start.release());  // the thread owns it now
  return thread;
}

}  // namespace

std::expected<void, std::string> run_on_thread(std::string_view name, std::size_t stack_size,
                                               std::function<void()> body) {
  auto thread = start_thread(name, stack_size, false, std::move(body));
  if (!thread) return std::unexpected(thread.error());
  // The join blocks until the body returns, and its result is not checked.
  pthread_join(*thread, nullptr);
  return {};
}

std::expected<void, std::string> spawn_detached(std::function<void()> body) {
  auto thread = start_thread({}, 0, true, std::move(body));
  if (!thread) return std::unexpected(thread.error());
  return {};
}

}  // namespace vp::shell
