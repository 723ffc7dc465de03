/*
 * Checks that Thread::start runs a function on a thread with the given name and at least the given
 * stack, and joins it when the handle goes; that a thread that cannot start reports a nonzero
 * code; and that start_detached runs work on another thread.
 */
#include "vp/os/thread.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <future>
#include <thread>

namespace vp::os {
namespace {

TEST(Thread, RunsWithItsNameAndStackSizeAndIsWaitedFor) {
  constexpr std::size_t kStack = 8 * 1024 * 1024;
  std::size_t stack = 0;
  // 16 bytes hold the 15 characters the system keeps plus the terminating NUL.
  char name[16] = {};
  {
    auto thread = Thread::start(
        "vp-host-config-and-more",
        [&] {
          pthread_attr_t attr;
          pthread_getattr_np(pthread_self(), &attr);
          pthread_attr_getstacksize(&attr, &stack);
          pthread_attr_destroy(&attr);
          pthread_getname_np(pthread_self(), name, sizeof name);
        },
        kStack);
    ASSERT_TRUE(thread.has_value()) << thread.error().text;
  }  // joined here
  // At least, not equal: the system may round the stack size up.
  EXPECT_GE(stack, kStack);
  EXPECT_STREQ(name, "vp-host-config-");  // the system keeps 15 bytes of it
}

TEST(Thread, AThreadThatCannotStartIsReported) {
  // A stack far larger than the address space cannot be had.
  auto thread = Thread::start(
      "too-big", [] {}, std::size_t{1} << 62);
  ASSERT_FALSE(thread.has_value());
  // A failed start carries a nonzero error code.
  EXPECT_NE(thread.error().code, 0);
}

TEST(Thread, ADetachedThreadRunsOnItsOwn) {
  std::promise<std::thread::id> ran;
  auto started = start_detached("vp-detached", [&] { ran.set_value(std::this_thread::get_id()); });
  ASSERT_TRUE(started.has_value());
  auto future = ran.get_future();
  ASSERT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_NE(future.get(), std::this_thread::get_id());
}

}  // namespace
}  // namespace vp::os
