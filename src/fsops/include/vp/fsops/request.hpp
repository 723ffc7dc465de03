// Inputs of the raw-body commands: the request body and percent-encoded request headers.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vp/encoding/encoding.hpp"
#include "vp/fsops/atomic_write.hpp"
#include "vp/fsops/errors.hpp"
#include "vp/os/fs.hpp"

namespace vp::fsops {

using encoding::HeaderList;

// What a raw-body command sees of its request. The pointers are borrowed from the request.
struct RawRequest {
  const os::Bytes* body = nullptr;         // the body at hand; nullptr when it is read as it is written, or
                                           // when the payload was named arguments (JSON)
  const HeaderList* headers = nullptr;     // nullptr: no headers
  const os::ByteSource* source = nullptr;  // the body read as it is written
};

// The header's value (name compared without regard to ASCII case), percent-decoded and read as UTF-8
// with U+FFFD for invalid sequences. IO "missing header <name>", or IO "failed to convert header to a
// str" when the value holds a byte outside 0x20-0x7E and tab.
[[nodiscard]] CodedResult<std::string> read_encoded_header(const RawRequest& request, std::string_view name);

// The raw body, or IO "expected a binary request body" for a JSON payload.
[[nodiscard]] CodedResult<os::WriteSource> expect_binary_body(const RawRequest& request);

}  // namespace vp::fsops
