// The release manifest, fetched from the update address. Whatever the bytes, a release is offered only
// when the manifest names a version newer than the running one, by release precedence and by the page's
// rule alike, and it carries exactly what the manifest holds for this platform; no release means a version
// that is not newer by one of the two; anything else is one of the manifest's error texts.
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "vp/update/manifest.hpp"
#include "vp/update/version.hpp"
#include "vp/version/semver.hpp"

namespace {

using namespace vp::update;
using vp::version::is_newer;
using vp::version::parse_version;
using vp::version::Version;

constexpr std::string_view kRunning = "1.4.0";
constexpr std::string_view kPlatform = "linux-x86_64";

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Version running = *parse_version(kRunning);
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto selected = select_release(text, kRunning, kPlatform);
  if (!selected) {
    check(selected.error().starts_with("the update manifest"));
    return 0;
  }

  // Read again on its own: the manifest is a JSON object with a version text.
  const auto doc = nlohmann::json::parse(text, nullptr, false);
  check(doc.is_object() && doc.contains("version") && doc["version"].is_string());
  const auto offered = parse_version(doc["version"].get<std::string>());
  check(offered.has_value());
  const bool newer = is_newer(*offered, running) && page_counts_newer(doc["version"].get<std::string>(), kRunning);
  if (!selected->has_value()) {
    check(!newer);
    return 0;
  }

  const Release& release = **selected;
  check(newer);
  check(release.version == doc["version"].get<std::string>());
  check(release.platform == kPlatform);
  const auto& entry = doc["platforms"][std::string(kPlatform)];
  check(!release.url.empty() && release.url == entry["url"].get<std::string>());
  check(release.signature == entry["signature"].get<std::string>());
  const auto notes = doc.find("notes");
  check(release.notes == (notes == doc.end() || notes->is_null() ? "" : notes->get<std::string>()));
  const auto pub_date = doc.find("pub_date");
  if (release.pub_date) check(*release.pub_date == pub_date->get<std::string>() && !release.pub_date->empty());
  return 0;
}
