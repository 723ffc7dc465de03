// Version numbers: the program's own and those that releases offer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vp/version/semver.hpp"

namespace vp::version {
namespace {

// Joins identifier lists with dots so they can be compared with the expected strings, e.g.
// {"beta", "1"} gives "beta.1". An empty list gives "", which matches cases that have no
// pre-release or build part.
std::string joined(const std::vector<std::string>& parts) {
  std::string out;
  for (const auto& part : parts) out += (out.empty() ? "" : ".") + part;
  return out;
}

TEST(Version, ParsesSemanticVersions) {
  struct Case {
    const char* text;
    bool ok;
    std::uint64_t major, minor, patch;
    const char* pre;
    const char* build;
  };
  // The rejected texts cover a missing or extra part, leading zeros in a number or a numeric
  // pre-release identifier, an empty identifier, an empty suffix after '-' or '+', a prefix or
  // leading space, and a major number at or past 2^64.
  const Case cases[] = {
      {"1.4.0", true, 1, 4, 0, "", ""},
      {"0.0.0", true, 0, 0, 0, "", ""},
      {"10.20.30-beta.1+exp.sha.5114f85", true, 10, 20, 30, "beta.1", "exp.sha.5114f85"},
      {"1.0.0+001", true, 1, 0, 0, "", "001"},
      {"1.0.0-x-y-z.--", true, 1, 0, 0, "x-y-z.--", ""},
      {"1.4", false, 0, 0, 0, "", ""},
      {"1.4.0.1", false, 0, 0, 0, "", ""},
      {"01.4.0", false, 0, 0, 0, "", ""},
      {"1.4.x", false, 0, 0, 0, "", ""},
      {"1.4.0-", false, 0, 0, 0, "", ""},
      {"1.4.0-01", false, 0, 0, 0, "", ""},
      {"1.4.0-a..b", false, 0, 0, 0, "", ""},
      {"1.4.0+", false, 0, 0, 0, "", ""},
      {"", false, 0, 0, 0, "", ""},
      {"99999999999999999999.0.0", false, 0, 0, 0, "", ""},
      {"18446744073709551616.0.0", false, 0, 0, 0, "", ""},
      {"v1.4.0", false, 0, 0, 0, "", ""},
      {" 1.4.0", false, 0, 0, 0, "", ""},
  };
  for (const auto& c : cases) {
    const auto v = parse_version(c.text);
    // ASSERT ends the test at the first text whose verdict is wrong. The field checks below run
    // only for texts that parsed.
    ASSERT_EQ(v.has_value(), c.ok) << c.text;
    if (!v) continue;
    EXPECT_EQ(v->major, c.major) << c.text;
    EXPECT_EQ(v->minor, c.minor) << c.text;
    EXPECT_EQ(v->patch, c.patch) << c.text;
    EXPECT_EQ(joined(v->pre), c.pre) << c.text;
    EXPECT_EQ(joined(v->build), c.build) << c.text;
  }
}

struct VersionCase {
  const char* a;
  const char* b;
  bool newer;
};

// The cases show that build metadata is ignored and a release is newer than its own pre-release.
// Numeric identifiers compare as numbers, so rc.10 beats rc.9. An alphanumeric identifier outranks
// a numeric one (rc beats 1), and when one list is a prefix of the other, the longer list wins.
TEST(Version, NewerFollowsReleasePrecedence) {
  const VersionCase cases[] = {
      {"1.4.1", "1.4.0", true},
      {"1.4.0", "1.4.0", false},
      {"1.3.9", "1.4.0", false},
      {"1.10.0", "1.9.9", true},
      {"2.0.0", "1.99.99", true},
      {"1.4.0+build.7", "1.4.0", false},
      {"1.5.0-beta", "1.4.0", true},
      {"1.4.0-rc.1", "1.4.0", false},
      {"1.4.0", "1.4.0-rc.1", true},
      {"1.4.0-rc.2", "1.4.0-rc.1", true},
      {"1.4.0-rc.10", "1.4.0-rc.9", true},
      {"1.4.0-rc", "1.4.0-1", true},
      {"1.4.0-rc.1.1", "1.4.0-rc.1", true},
      // Numeric identifiers beyond 64 bits still compare as numbers.
      {"1.4.0-rc.18446744073709551616", "1.4.0-rc.18446744073709551615", true},
  };
  for (const auto& c : cases) {
    auto a = parse_version(c.a), b = parse_version(c.b);
    // Every text here must parse. is_newer is strict, so equal versions give false.
    ASSERT_TRUE(a && b) << c.a << " " << c.b;
    EXPECT_EQ(is_newer(*a, *b), c.newer) << c.a << " vs " << c.b;
  }
}

}  // namespace
}  // namespace vp::version
