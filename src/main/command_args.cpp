/*
 * Turns raw request parts into values the commands use: header text is checked and
 * percent-decoded, mode strings become overwrite rules, and the payload becomes a write source. An
 * unread payload is streamed through the body reader, and one already in memory is handed over as
 * a byte span.
 */
#include "vp/main/command_args.hpp"

#include <cstdint>
#include <memory>
#include <span>
#include <variant>

#include "vp/encoding/encoding.hpp"

namespace vp::main {
namespace {

bool is_header_text(std::string_view value) {
  for (char ch : value) {
    const auto b = static_cast<unsigned char>(ch);
    // Only tab and printable ASCII pass, so an empty value passes too; percent-encoded bytes such
    // as %FF are still accepted, since decoding comes after this check.
    if (b != 0x09 && (b < 0x20 || b > 0x7E)) return false;
  }
  return true;
}

}  // namespace

fsops::CodedResult<std::string> encoded_header(const shell::Headers& headers, std::string_view name) {
  const std::string* value = headers.find(name);
  if (value == nullptr) {
    return std::unexpected(fsops::coded_error(fsops::Code::IO, "missing header " + std::string(name)));
  }
  if (!is_header_text(*value)) {
    return std::unexpected(fsops::coded_error(fsops::Code::IO, "failed to convert header to a str"));
  }
  return encoding::utf8_lossy(encoding::percent_decode(*value));
}

os::Overwrite header_write_mode(const shell::Headers& headers) {
  auto mode = encoded_header(headers, "x-mode");
  // A missing or malformed header, or any value but exactly "replace", forbids overwriting.
  return mode && *mode == "replace" ? os::Overwrite::allowed : os::Overwrite::forbidden;
}

os::Overwrite text_write_mode(std::string_view mode) {
  return mode == "create" ? os::Overwrite::forbidden : os::Overwrite::allowed;
}

fsops::CodedResult<os::WriteSource> binary_body(shell::InvokeRequest& request) {
  if (auto* unread = std::get_if<std::unique_ptr<shell::BodyReader>>(&request.payload)) {
    // The lambda holds a raw pointer to the reader, so the request payload must outlive the
    // returned source.
    return os::ByteSource([reader = unread->get()](std::span<std::uint8_t> into) -> os::Result<std::size_t> {
      auto got = reader->read(into);
      if (!got) return std::unexpected(os::error_fixed("read request body: " + got.error()));
      return *got;
    });
  }
  const auto* bytes = std::get_if<shell::Bytes>(&request.payload);
  if (bytes == nullptr) return std::unexpected(fsops::coded_error(fsops::Code::IO, "expected a binary request body"));
  return std::span<const std::uint8_t>(*bytes);
}

}  // namespace vp::main
