#include "request_body.hpp"

#include <algorithm>
#include <limits>
#include <new>
#include <stdexcept>

#include "vp/shell/glib.hpp"

namespace vp::shell {
namespace {

constexpr char kLengthMismatch[] = "the request body does not match its announced length";
constexpr char kUnreadable[] = "the request body could not be read";
constexpr char kTooLarge[] = "the request body is too large to hold in memory";

}  // namespace

std::expected<std::size_t, std::string> StreamBody::read(std::span<std::uint8_t> into) {
  gsize got = 0;
  glib::ErrorSlot error;
  if (!g_input_stream_read_all(stream_.get(), into.data(), into.size(), &got, nullptr, error.out())) {
    return std::unexpected(std::string(error.message(kUnreadable)));
  }
  if (remaining_) {
    const bool ended = got < into.size();
    if (got > *remaining_ || (ended && got != *remaining_)) return std::unexpected(std::string(kLengthMismatch));
    *remaining_ -= got;
  }
  return got;
}

std::expected<Bytes, std::string> read_request_body(GInputStream* body, std::optional<std::uint64_t> announced) {
  if (body == nullptr) {
    if (announced && *announced != 0) return std::unexpected(std::string(kLengthMismatch));
    return Bytes();
  }
  // The read stops one byte past the announced length, which finds a longer body.
  constexpr std::uint64_t kNone = std::numeric_limits<std::uint64_t>::max();
  const std::uint64_t limit = announced && *announced < kNone ? *announced + 1 : kNone;
  constexpr std::size_t kFirstStep = 64 * 1024;
  Bytes out;
  glib::ErrorSlot error;
  try {
    // Room for the announced length is set aside once, so that an honest body is read into one buffer
    // without a copy. Setting it aside touches no memory: only the bytes that arrive are, a step at a time
    // (each step as large as what came so far), so a length far beyond the body costs next to nothing.
    // Beyond a length that no real message reaches, the buffer grows as the body comes.
    constexpr std::uint64_t kSetAside = 64 * 1024 * 1024;
    if (announced) out.reserve(static_cast<std::size_t>(std::min(limit, kSetAside)));
    while (out.size() < limit) {
      const std::size_t at = out.size();
      const auto step = static_cast<std::size_t>(std::min<std::uint64_t>(limit - at, std::max(at, kFirstStep)));
      out.resize(at + step);
      gsize got = 0;
      const gboolean ok = g_input_stream_read_all(body, out.data() + at, step, &got, nullptr, error.out());
      out.resize(at + got);
      if (!ok) return std::unexpected(std::string(error.message(kUnreadable)));
      if (got < step) break;  // the end of the body
    }
  } catch (const std::bad_alloc&) {
    return std::unexpected(std::string(kTooLarge));
  } catch (const std::length_error&) {
    return std::unexpected(std::string(kTooLarge));
  }
  if (announced && out.size() != *announced) return std::unexpected(std::string(kLengthMismatch));
  return out;
}

}  // namespace vp::shell
