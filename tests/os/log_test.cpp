#include "vp/os/log.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vp::os {
namespace {

struct Captured {
  std::vector<std::string> messages;
  std::vector<GLogLevelFlags> levels;
};

TEST(Log, AnIgnoredFailureIsADebugMessageOfTheProgramsDomain) {
  Captured captured;
  const std::string domain(log::kDomain);
  const guint handler = g_log_set_handler(
      domain.c_str(), static_cast<GLogLevelFlags>(G_LOG_LEVEL_MASK),
      [](const gchar*, GLogLevelFlags level, const gchar* message, gpointer data) {
        auto* into = static_cast<Captured*>(data);
        into->messages.emplace_back(message);
        into->levels.push_back(static_cast<GLogLevelFlags>(level & G_LOG_LEVEL_MASK));
      },
      &captured);
  log::ignored("flush the folder", error_from_errno(5));
  log::ignored("a task on the pool threw", "bad things");
  g_log_remove_handler(domain.c_str(), handler);

  ASSERT_EQ(captured.messages.size(), 2U);
  EXPECT_EQ(captured.messages[0], "ignored: flush the folder: Input/output error (os error 5)");
  EXPECT_EQ(captured.messages[1], "ignored: a task on the pool threw: bad things");
  for (auto level : captured.levels) EXPECT_EQ(level, G_LOG_LEVEL_DEBUG);  // quiet unless asked for
}

}  // namespace
}  // namespace vp::os
