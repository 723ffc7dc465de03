/*
 * Pulls what a file operation needs out of a raw request: a header value decoded from
 * percent-encoding, or the binary body as a write source.
 */
#include "vp/fsops/request.hpp"

#include "vp/fsops/text.hpp"

namespace vp::fsops {
namespace {

// Accepts tab and printable ASCII (0x20 to 0x7E) only; any other byte, UTF-8 included, fails the
// header.
bool is_header_text(std::string_view value) {
  for (char ch : value) {
    const auto b = static_cast<unsigned char>(ch);
    if (b != 0x09 && (b < 0x20 || b > 0x7E)) return false;
  }
  return true;
}

}  // namespace

CodedResult<std::string> read_encoded_header(const RawRequest& request, std::string_view name) {
  const std::string* value = request.headers != nullptr ? encoding::find_header(*request.headers, name) : nullptr;
  if (value == nullptr) return std::unexpected(coded_error(Code::IO, "missing header " + std::string(name)));
  if (!is_header_text(*value)) return std::unexpected(coded_error(Code::IO, "failed to convert header to a str"));
  return encoding::utf8_lossy(encoding::percent_decode(*value));
}

CodedResult<os::WriteSource> expect_binary_body(const RawRequest& request) {
  // A streamed source is preferred. Otherwise the answer is a span pointing into the request's
  // body.
  if (request.source != nullptr) return os::WriteSource(*request.source);
  if (request.body == nullptr) return std::unexpected(coded_error(Code::IO, "expected a binary request body"));
  return os::WriteSource(std::span<const std::uint8_t>(*request.body));
}

}  // namespace vp::fsops
