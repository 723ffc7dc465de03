/*
 * Reads the release manifest JSON and decides what to offer: the top-level "version" must parse
 * and be newer than the running version under both the program's semver rule and the page's rule,
 * and only then are "notes", "pub_date" and this platform's entry under "platforms" read into a
 * Release. A version that is not newer yields an empty optional; a malformed or missing field
 * yields an error text.
 */
#include "vp/update/manifest.hpp"

#include <nlohmann/json.hpp>

#include "vp/shell/json.hpp"
#include "vp/update/version.hpp"
#include "vp/version/semver.hpp"

namespace vp::update {
namespace {

using Json = nlohmann::json;

// Absent and null both read as "", so a caller cannot tell them from an empty text; any other
// non-text value is an error.
std::expected<std::string, std::string> optional_text(const Json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return std::string();
  if (!it->is_string()) return std::unexpected("the update manifest's \"" + std::string(key) + "\" is not a text");
  return it->get<std::string>();
}

}  // namespace

// Chosen at compile time; a target outside these three stops the build.
std::string_view platform_key() {
#if defined(_WIN32) && (defined(_M_X64) || defined(__x86_64__))
  return "windows-x86_64";
#elif defined(__linux__) && defined(__x86_64__)
  return "linux-x86_64";
#elif defined(__linux__) && defined(__aarch64__)
  return "linux-aarch64";
#else
#error "no update platform key for this target"
#endif
}

std::expected<std::optional<Release>, std::string> select_release(std::string_view manifest,
                                                                  std::string_view current_version,
                                                                  std::string_view platform) {
  auto parsed = shell::parse_json(manifest);
  if (!parsed) return std::unexpected("the update manifest is " + shell::describe(parsed.error()));
  const Json& doc = *parsed;
  if (!doc.is_object()) return std::unexpected(std::string("the update manifest is not a JSON object"));

  auto version_it = doc.find("version");
  if (version_it == doc.end() || !version_it->is_string()) {
    return std::unexpected(std::string("the update manifest has no version"));
  }
  const std::string version_text = version_it->get<std::string>();
  const auto offered = version::parse_version(version_text);
  if (!offered) {
    return std::unexpected("the update manifest's version \"" + version_text + "\" is not a version number");
  }
  // A running version that does not parse is an error, not "nothing newer".
  const auto current = version::parse_version(current_version);
  if (!current) {
    return std::unexpected("the running version \"" + std::string(current_version) + "\" is not a version number");
  }
  // Offered only when the page, too, counts it newer: otherwise the user is told of a version that the
  // Updates tab then does not offer to install.
  if (!version::is_newer(*offered, *current) || !page_counts_newer(version_text, current_version)) {
    // Because this return comes before "platforms" is read, a manifest with no newer version
    // answers nothing even when its package entries are missing or malformed.
    return std::optional<Release>{};
  }

  Release release;
  release.version = version_text;
  release.platform = std::string(platform);
  auto notes = optional_text(doc, "notes");
  if (!notes) return std::unexpected(notes.error());
  release.notes = std::move(*notes);
  auto pub_date = optional_text(doc, "pub_date");
  if (!pub_date) return std::unexpected(pub_date.error());
  // A "pub_date" of "" is kept as no date, the same as an absent one.
  if (!pub_date->empty()) release.pub_date = std::move(*pub_date);

  auto platforms = doc.find("platforms");
  if (platforms == doc.end() || !platforms->is_object()) {
    return std::unexpected(std::string("the update manifest has no platforms"));
  }
  auto entry = platforms->find(platform);
  if (entry == platforms->end() || !entry->is_object()) {
    return std::unexpected("the update manifest has no package for " + std::string(platform));
  }
  auto url = entry->find("url");
  auto signature = entry->find("signature");
  // An empty url is refused here, while an empty signature text passes this check.
  if (url == entry->end() || !url->is_string() || url->get_ref<const std::string&>().empty() ||
      signature == entry->end() || !signature->is_string()) {
    return std::unexpected("the update manifest's package for " + std::string(platform) +
                           " lacks its url or signature");
  }
  release.url = url->get<std::string>();
  release.signature = signature->get<std::string>();
  return std::optional<Release>{std::move(release)};
}

}  // namespace vp::update
