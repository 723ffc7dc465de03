/*
 * Checks that log::ignored writes "ignored: <what>: <error text>" at debug level, for an OS error
 * and for plain text alike.
 */
#include "vp/os/log.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include "support/log_capture.hpp"

namespace vp::os {
namespace {

TEST(Log, AnIgnoredFailureIsADebugMessageOfTheProgramsDomain) {
  test::LogCapture captured;
  // Error number 5 shows up as "Input/output error (os error 5)".
  log::ignored("flush the folder", error_from_errno(5));
  log::ignored("a task on the pool threw", "bad things");

  const auto messages = captured.messages();
  ASSERT_EQ(messages.size(), 2U);
  EXPECT_EQ(messages[0], "ignored: flush the folder: Input/output error (os error 5)");
  EXPECT_EQ(messages[1], "ignored: a task on the pool threw: bad things");
  for (auto level : captured.levels()) EXPECT_EQ(level, G_LOG_LEVEL_DEBUG);  // quiet unless asked for
}

}  // namespace
}  // namespace vp::os
