// Readers of the file commands' arguments beyond the shell's named ones, so that the file service's
// bodies get plain values: the raw body of write_bytes and write_external, their percent-encoded headers
// "x-root", "x-rel" and "x-path", and the write modes.
#pragma once

#include <string>
#include <string_view>
#include <tuple>

#include "vp/fsops/errors.hpp"
#include "vp/os/atomic_write.hpp"
#include "vp/shell/args.hpp"
#include "vp/shell/ipc.hpp"

namespace vp::main {

// The arguments of most file commands: a workspace folder and a path inside it.
struct RootRel {
  std::string root;
  std::string rel;
  static constexpr std::tuple kFields{shell::arg_field("root", &RootRel::root), shell::arg_field("rel", &RootRel::rel)};
};

// The header's value (name compared without regard to ASCII case), percent-decoded and read as UTF-8
// with U+FFFD for invalid sequences. IO "missing header <name>", or IO "failed to convert header to a
// str" when the value holds a byte outside 0x20-0x7E and tab.
[[nodiscard]] fsops::CodedResult<std::string> encoded_header(const shell::Headers& headers, std::string_view name);

// The header "x-mode", read as encoded_header reads it: only "replace" overwrites; a missing or unreadable
// header, or any other value, creates.
[[nodiscard]] os::Overwrite header_write_mode(const shell::Headers& headers);

// The argument "mode" of write_text_guarded: "create" never overwrites, any other mode replaces.
[[nodiscard]] os::Overwrite text_write_mode(std::string_view mode);

// The raw body: the bytes at hand, or the unread body as a source that reads it as it is written (the
// request must outlive the write). IO "expected a binary request body" for named arguments (JSON).
[[nodiscard]] fsops::CodedResult<os::WriteSource> binary_body(shell::InvokeRequest& request);

}  // namespace vp::main
