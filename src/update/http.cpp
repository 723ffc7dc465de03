/*
 * Downloads a URL into memory with libcurl, which is loaded at run time on the first fetch. fetch
 * rejects any address that is not HTTPS unless plain HTTP is allowed. It then configures an easy
 * handle with the same protocol limit for redirects, TLS verification, timeouts and a write
 * callback that feeds a Transfer. The Transfer checks the HTTP status and the announced length
 * when the first data arrives, and it enforces the size cap and the announced length on every
 * chunk. Curl's result codes, and the Transfer's own reasons for stopping, are turned into
 * messages by describe.
 */
#include "vp/update/http.hpp"

#include <curl/curl.h>

#include <memory>
#include <string_view>

#include "vp/encoding/encoding.hpp"
#include "vp/os/shared_library.hpp"

namespace vp::update {
namespace {

// libcurl is loaded by the first fetch, not with the program: with the TLS, SSH, LDAP and RTMP libraries
// under it, it adds about 10 ms to every start, and a run fetches something seconds later, if at all.
struct Curl {
  // Each pointer's type comes from the curl header's own declaration, so calls through it keep the
  // library's signatures.
  decltype(&curl_global_init) global_init = nullptr;
  decltype(&curl_easy_init) easy_init = nullptr;
  decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
  decltype(&curl_easy_setopt) easy_setopt = nullptr;
  decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
  decltype(&curl_easy_perform) easy_perform = nullptr;
  decltype(&curl_easy_strerror) easy_strerror = nullptr;
};

std::expected<Curl, std::string> load_curl() {
  auto library = os::SharedLibrary::open("libcurl.so.4");
  if (!library) return std::unexpected(library.error());
  Curl curl;
  bool complete = true;
  // Every name is looked up even after a miss. complete records whether any of them was absent.
  auto take = [&]<class Function>(Function*& slot, const char* name) {
    slot = library->function<Function>(name);
    complete = complete && slot != nullptr;
  };
  take(curl.global_init, "curl_global_init");
  take(curl.easy_init, "curl_easy_init");
  take(curl.easy_cleanup, "curl_easy_cleanup");
  take(curl.easy_setopt, "curl_easy_setopt");
  take(curl.easy_getinfo, "curl_easy_getinfo");
  take(curl.easy_perform, "curl_easy_perform");
  take(curl.easy_strerror, "curl_easy_strerror");
  if (!complete) return std::unexpected(std::string("libcurl.so.4 lacks a function it should have"));
  if (curl.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return std::unexpected(std::string("curl_global_init failed"));
  return curl;
}

// Loaded and initialised once, by whichever fetch comes first.
const std::expected<Curl, std::string>& curl_library() {
  // The static is initialised once, even with concurrent first callers. A failure is cached too,
  // so later fetches get the same error without trying to load again.
  static const std::expected<Curl, std::string> loaded = load_curl();
  return loaded;
}

struct Transfer {
  const Curl* api = nullptr;
  CURL* curl = nullptr;
  const FetchOptions* options = nullptr;
  const FetchEvents* events = nullptr;
  bool started = false;
  std::optional<std::uint64_t> announced;
  Bytes body;
  std::string failure;  // why the transfer was stopped from our side

  // The first bytes of the final answer arrived (or the answer ended without any).
  bool begin() {
    // begin runs from the first write callback, or after curl finishes when the body was empty, so
    // the status it reads belongs to the answer whose body is being taken.
    started = true;
    long status = 0;
    api->easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200 || status > 299) {
      failure = "the update server answered HTTP " + std::to_string(status) + " for the " + options->what;
      return false;
    }
    // Curl reports -1 when no length was announced. Only known lengths are kept and checked.
    curl_off_t length = -1;
    api->easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    if (length >= 0) {
      announced = static_cast<std::uint64_t>(length);
      if (*announced > options->max_bytes) {
        failure = too_large();
        return false;
      }
    }
    if (events->on_start) events->on_start(announced);
    return true;
  }

  bool take(const char* data, std::size_t length) {
    if (!started && !begin()) return false;
    // The total is checked before the chunk is appended. Example: with a 1 MiB cap (1048576
    // bytes), 1048000 bytes held and a 1000-byte chunk give 1049000, and the transfer stops.
    const std::uint64_t total = body.size() + static_cast<std::uint64_t>(length);
    if (total > options->max_bytes) {
      failure = too_large();
      return false;
    }
    if (announced && total > *announced) {
      failure = "the " + options->what + " is larger than the server announced";
      return false;
    }
    body.insert(body.end(), data, data + length);
    if (events->on_chunk) events->on_chunk(length);
    return true;
  }

  [[nodiscard]] std::string too_large() const {
    return "the " + options->what + " is larger than " + std::to_string(options->max_bytes) + " bytes";
  }
};

std::size_t on_write(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const std::size_t length = size * count;
  // Returning anything other than length makes curl abort with CURLE_WRITE_ERROR. describe then
  // reports the Transfer's failure text.
  return transfer.take(data, length) ? length : 0;
}

std::string describe(CURLcode code, const char* detail, const Transfer& transfer) {
  const Curl& api = *transfer.api;
  CURL* curl = transfer.curl;
  const std::string& what = transfer.options->what;
  switch (code) {
    case CURLE_WRITE_ERROR:
      // A write error with no failure text of our own falls through to the generic message.
      if (!transfer.failure.empty()) return transfer.failure;
      break;
    case CURLE_OPERATION_TIMEDOUT: return "the update server did not deliver the " + what + " in time";
    case CURLE_UNSUPPORTED_PROTOCOL: {
      // A refused redirect: the last answer was the redirect, and the address is the refused target.
      long status = 0;
      char* target = nullptr;
      api.easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
      if (status >= 300 && status <= 399 && api.easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &target) == CURLE_OK &&
          target != nullptr) {
        return "the update server redirected the " + what + " to an address that is not HTTPS: " + target;
      }
      break;
    }
    case CURLE_PARTIAL_FILE:
      if (transfer.announced) {
        return "the " + what + " is incomplete: received " + std::to_string(transfer.body.size()) + " of " +
               std::to_string(*transfer.announced) + " bytes";
      }
      return "the " + what + " is incomplete";
    default: break;
  }
  // Curl's detail buffer is preferred when it holds text. Otherwise the message comes from
  // curl_easy_strerror.
  return "could not fetch the " + what + ": " + (detail != nullptr && *detail ? detail : api.easy_strerror(code));
}

}  // namespace

std::expected<Bytes, std::string> fetch(const std::string& url, const FetchOptions& options,
                                        const FetchEvents& events) {
  const bool https = encoding::starts_with_ignoring_ascii_case(url, "https://");
  const bool http = encoding::starts_with_ignoring_ascii_case(url, "http://");
  if (!https && !(http && options.allow_plain_http)) {
    return std::unexpected("the address of the " + options.what + " is not an HTTPS address: " + url);
  }
  const auto& library = curl_library();
  if (!library) return std::unexpected("could not start the HTTP client: " + library.error());
  const Curl& api = *library;
  // The handle is cleaned up through the library's own function on every return path.
  std::unique_ptr<CURL, decltype(api.easy_cleanup)> curl(api.easy_init(), api.easy_cleanup);
  if (!curl) return std::unexpected(std::string("could not start the HTTP client"));

  Transfer transfer;
  transfer.api = &api;
  transfer.curl = curl.get();
  transfer.options = &options;
  transfer.events = &events;
  // The buffer is zero-filled, so describe can tell when curl wrote no detail.
  char detail[CURL_ERROR_SIZE] = {};
  const char* protocols = options.allow_plain_http ? "http,https" : "https";

  CURL* c = curl.get();
  api.easy_setopt(c, CURLOPT_URL, url.c_str());
  api.easy_setopt(c, CURLOPT_PROTOCOLS_STR, protocols);
  api.easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
  api.easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  api.easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
  api.easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  api.easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!options.ca_file.empty()) api.easy_setopt(c, CURLOPT_CAINFO, options.ca_file.c_str());
  // This tells libcurl not to use signals for its timeouts.
  api.easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  api.easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, options.connect_timeout_ms);
  api.easy_setopt(c, CURLOPT_TIMEOUT_MS, options.total_timeout_ms);
  // Below 1 byte per second for stall_timeout_s seconds, curl aborts the transfer with a timeout.
  if (options.stall_timeout_s > 0) {
    api.easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    api.easy_setopt(c, CURLOPT_LOW_SPEED_TIME, options.stall_timeout_s);
  }
  api.easy_setopt(c, CURLOPT_USERAGENT, options.user_agent.c_str());
  api.easy_setopt(c, CURLOPT_ERRORBUFFER, detail);
  api.easy_setopt(c, CURLOPT_WRITEFUNCTION, &on_write);
  api.easy_setopt(c, CURLOPT_WRITEDATA, &transfer);

  const CURLcode code = api.easy_perform(c);
  if (code != CURLE_OK) return std::unexpected(describe(code, detail, transfer));
  // With an empty body the write callback never ran, so the status and the announced length are
  // checked here.
  if (!transfer.started && !transfer.begin()) return std::unexpected(transfer.failure);
  // A body shorter than announced can end without a curl error, so the length is compared once
  // more.
  if (transfer.announced && transfer.body.size() != *transfer.announced) {
    return std::unexpected("the " + options.what + " is incomplete: received " + std::to_string(transfer.body.size()) +
                           " of " + std::to_string(*transfer.announced) + " bytes");
  }
  return std::move(transfer.body);
}

}  // namespace vp::update
