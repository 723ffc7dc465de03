// Reading a command request's body against the length the bridge announced.
#include "request_body.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "vp/shell/glib.hpp"

namespace {

using vp::shell::Bytes;
using vp::shell::read_request_body;

constexpr char kMismatch[] = "the request body does not match its announced length";
constexpr std::uint64_t kHuge = std::numeric_limits<std::uint64_t>::max();

vp::shell::glib::Object<GInputStream> stream_of(const Bytes& bytes) {
  return vp::shell::glib::Object<GInputStream>(
      g_memory_input_stream_new_from_data(bytes.data(), static_cast<gssize>(bytes.size()), nullptr));
}

Bytes pattern(std::size_t size) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  return bytes;
}

// WebKit gives no stream for an absent or empty body.
TEST(RequestBody, NoBodyIsEmptyAndMatchesOnlyALengthOfZero) {
  struct Case {
    std::optional<std::uint64_t> announced;
    bool read;
  };
  const Case cases[] = {{std::nullopt, true}, {0, true}, {1, false}, {5000, false}, {100000, false}, {kHuge, false}};
  for (const auto& c : cases) {
    auto body = read_request_body(nullptr, c.announced);
    ASSERT_EQ(body.has_value(), c.read) << c.announced.value_or(0);
    if (c.read) {
      EXPECT_TRUE(body->empty());
    } else {
      EXPECT_EQ(body.error(), kMismatch);
    }
  }
}

// Small bodies are read in one step, larger ones in growing steps past the first 64 KiB: each size on
// either side of a step's end, announced truly, falsely and not at all.
TEST(RequestBody, ABodyIsReadWholeAndOnlyAtItsAnnouncedLength) {
  for (const std::size_t size : {std::size_t{0}, std::size_t{3}, std::size_t{65535}, std::size_t{65536},
                                 std::size_t{65537}, std::size_t{131072}, std::size_t{300000}}) {
    const Bytes sent = pattern(size);
    struct Case {
      std::optional<std::uint64_t> announced;
      bool read;
    };
    const Case cases[] = {{std::nullopt, true},  {size, true},   {size + 1, false},
                          {size * 2 + 1, false}, {kHuge, false}, {kHuge - 1, false}};
    for (const auto& c : cases) {
      auto stream = stream_of(sent);
      auto body = read_request_body(stream.get(), c.announced);
      ASSERT_EQ(body.has_value(), c.read) << size << " announced " << c.announced.value_or(0);
      if (c.read) {
        EXPECT_EQ(*body, sent) << size;
      } else {
        EXPECT_EQ(body.error(), kMismatch) << size;
      }
    }
    if (size == 0) continue;
    auto stream = stream_of(sent);
    auto shorter = read_request_body(stream.get(), size - 1);
    ASSERT_FALSE(shorter.has_value()) << size;
    EXPECT_EQ(shorter.error(), kMismatch);
  }
}

}  // namespace
