// Fetching the release manifest and the package over HTTPS (libcurl, certificates verified).
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vp::update {

using Bytes = std::vector<std::uint8_t>;

struct FetchOptions {
  std::string what = "update manifest";  // names the fetched thing in error texts
  long connect_timeout_ms = 10'000;
  long total_timeout_ms = 30'000;
  long stall_timeout_s = 0;  // > 0: give up when fewer than one byte a second arrives for this long
  std::uint64_t max_bytes = 1 << 20;
  bool allow_plain_http = false;  // test builds only
  std::string ca_file;            // empty: the system's certificate store
  std::string user_agent = "velloran-planner";
};

struct FetchEvents {
  // Once, before the first chunk (also for an empty body): the announced length, if any.
  std::function<void(std::optional<std::uint64_t>)> on_start;
  // Once per received chunk, with its length.
  std::function<void(std::size_t)> on_chunk;
};

// GETs the address and answers the whole body, or an error text that says what went wrong.
[[nodiscard]] std::expected<Bytes, std::string> fetch(const std::string& url, const FetchOptions& options,
                                                      const FetchEvents& events = {});

}  // namespace vp::update
