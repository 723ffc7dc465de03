// The percent-encoded x- headers of the raw-body commands. Whatever the header's name and value, the
// header is found exactly when its name is the asked one in any letter case; a value with a byte
// outside the header text range is refused; any other value decodes to valid UTF-8 that comes back
// unchanged when encoded again and decoded, and a value without "%" decodes to itself.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "vp/encoding/encoding.hpp"
#include "vp/main/command_args.hpp"

namespace {

using namespace vp;

void check(bool ok) {
  if (!ok) std::abort();
}

bool header_text(const std::string& value) {
  for (const char c : value) {
    const auto b = static_cast<unsigned char>(c);
    if (b != '\t' && (b < 0x20 || b > 0x7E)) return false;
  }
  return true;
}

std::string percent_encoded(const std::string& text) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    out += '%';
    out += kDigits[b >> 4];
    out += kDigits[b & 0xF];
  }
  return out;
}

fsops::CodedResult<std::string> header(const std::string& name, const std::string& value) {
  shell::Headers headers;
  headers.add(name, value);
  return main::encoded_header(headers, "x-rel");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const std::string name = input.ConsumeBool() ? "X-Rel" : input.ConsumeRandomLengthString(16);
  const std::string value = input.ConsumeRemainingBytesAsString();

  const auto decoded = header(name, value);
  if (vp::encoding::lower_ascii(name) != "x-rel") {
    check(!decoded && decoded.error() == fsops::CodedError{fsops::Code::IO, "missing header x-rel"});
    return 0;
  }
  if (!header_text(value)) {
    check(!decoded && decoded.error() == fsops::CodedError{fsops::Code::IO, "failed to convert header to a str"});
    return 0;
  }
  check(decoded.has_value() && vp::encoding::is_utf8(*decoded));
  if (value.find('%') == std::string::npos) check(*decoded == value);
  const auto again = header(name, percent_encoded(*decoded));
  check(again && *again == *decoded);
  return 0;
}
