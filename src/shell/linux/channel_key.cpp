/*
 * Draws 16 random bytes once per process, on the first call of channel_key, and keeps them as a
 * 32-character lowercase hex key that every later call returns.
 */
#include "vp/shell/channel_key.hpp"

#include <sys/random.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "vp/shell/process.hpp"

namespace vp::shell {
namespace {

std::string new_key() {
  std::uint8_t bytes[16];
  std::size_t got = 0;
  // getrandom may fill fewer bytes than asked or be interrupted; the loop retries on EINTR and
  // ends the process on any other error.
  while (got < sizeof bytes) {
    const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (n > 0) {
      got += static_cast<std::size_t>(n);
    } else if (n < 0 && errno != EINTR) {
      fatal("the command channel's key could not be drawn from the system's random source");
    }
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string key;
  for (const std::uint8_t b : bytes) {
    key += kDigits[b >> 4];
    key += kDigits[b & 0xf];
  }
  return key;
}

}  // namespace

std::string_view channel_key() {
  static const std::string key = new_key();
  return key;
}

}  // namespace vp::shell
