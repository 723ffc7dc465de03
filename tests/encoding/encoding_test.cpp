// The byte rules of text shared across the program.
#include "vp/encoding/encoding.hpp"

#include <gtest/gtest.h>

namespace vp::encoding {
namespace {

TEST(Utf8, ValidationMatchesTheStandard) {
  EXPECT_TRUE(is_utf8(std::string_view("\xEF\xBB\xBFplain \xF4\x8F\xBF\xBF")));
  // Every one of these byte strings must be rejected.
  for (std::string_view bad : {"\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xFF", "\xC3"}) {
    EXPECT_FALSE(is_utf8(bad));
  }
  // The lossy form replaces the bad byte with U+FFFD and keeps the '(' that followed it.
  EXPECT_EQ(utf8_lossy("a\xC3(b"), "a\uFFFD(b");
}

TEST(XmlEscape, EscapesAmpersandFirstAndLeavesEverythingElse) {
  // Text that is already escaped is escaped again, and newlines, tabs, control bytes and non-ASCII
  // characters pass unchanged.
  const std::pair<std::string, std::string> cases[] = {
      {"Tom & Jerry", "Tom &amp; Jerry"},
      {"<b>\"it's\"</b>", "&lt;b&gt;&quot;it&apos;s&quot;&lt;/b&gt;"},
      {"&amp;", "&amp;amp;"},
      {"&lt;", "&amp;lt;"},
      {"line\nbreak\x01\ttab é", "line\nbreak\x01\ttab é"},
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(xml_escape(in), out) << in;
}

}  // namespace
}  // namespace vp::encoding
