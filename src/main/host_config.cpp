/*
 * Builds the host's start-up configuration. Window, updater and overall settings are assembled
 * from compile-time constants. build_host_context then checks the development URL, stores and
 * optionally decodes the icon, parses the version into package info and resolves the main
 * capability. Any failure on that path ends the program through shell::fatal instead of returning
 * an error. The build must define the updater endpoint and public key macros, or compilation
 * stops.
 */
#include "vp/main/host_config.hpp"

#include "vp/encoding/encoding.hpp"
#include "vp/main/permissions.hpp"
#include "vp/shell/process.hpp"
#include "vp/version/semver.hpp"

#ifndef VP_UPDATE_ENDPOINT
#error "VP_UPDATE_ENDPOINT must be defined by the build"
#endif
#ifndef VP_UPDATE_PUBKEY
#error "VP_UPDATE_PUBKEY must be defined by the build"
#endif

namespace vp::main {
namespace {

using encoding::is_ascii_alpha;
using encoding::is_ascii_digit;

[[noreturn]] void fail_configuration(const std::string& reason) {
  shell::fatal("failed to build the host configuration: " + reason);
}

template <typename T>
T or_fail(std::expected<T, std::string> value) {
  // Unwraps a result or ends the program with its error text, so callers never see a failure.
  if (!value) fail_configuration(value.error());
  return std::move(*value);
}

}  // namespace

shell::WindowSettings main_window_settings() {
  shell::WindowSettings w;
  w.label = std::string(shell::kMainLabel);  // the shell's default label
  w.create = true;
  w.url = "index.html";
  w.drag_drop_enabled = false;  // dropped files reach the page as web drag-and-drop
  w.center = true;
  w.width = 1440;
  w.height = 900;
  w.min_width = 1200;
  w.min_height = 720;
  w.title = std::string(kProductName);
  w.visible = false;  // startup_ready shows it once the page has rendered
  w.background_color = shell::Rgba{25, 26, 31, 255};
  w.general_autofill_enabled = false;
  return w;
}

shell::Json update_settings() {
  shell::Json settings = shell::Json::object();
  // The endpoint macro becomes the single element of the endpoints array.
  settings["endpoints"] = shell::Json::array({VP_UPDATE_ENDPOINT});
  settings["pubkey"] = VP_UPDATE_PUBKEY;
  settings["windows"] = shell::Json{{"installMode", "passive"}};
  return settings;
}

shell::Config host_configuration() {
  shell::Config config;
  config.product_name = std::string(kProductName);
  config.version = std::string(kVersion);
  config.identifier = std::string(kIdentifier);
  // Exactly one window is configured: the hidden main window.
  config.windows = {main_window_settings()};
  config.content_security_policy = std::string(kContentSecurityPolicy);
  config.icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns", "icons/icon.ico"};
  config.plugins.emplace("updater", update_settings());
  config.dev_url = std::string(kDevUrl);
  config.frontend_dist = std::string(kFrontendDist);
  return config;
}

std::expected<void, std::string> check_url(std::string_view text) {
  const auto sep = text.find("://");
  // A missing "://", an empty scheme or a scheme not starting with a letter all get the
  // relative-URL message.
  if (sep == std::string_view::npos || sep == 0 || !is_ascii_alpha(text[0])) {
    return std::unexpected("relative URL without a base");
  }
  for (const char c : text.substr(0, sep)) {
    if (!is_ascii_alpha(c) && !is_ascii_digit(c) && c != '+' && c != '-' && c != '.') {
      return std::unexpected("invalid scheme");
    }
  }
  auto authority = text.substr(sep + 3);
  authority = authority.substr(0, authority.find_first_of("/?#"));
  // Text up to the first @ is dropped as user info, so "u:p@host" keeps "host".
  authority = authority.substr(authority.find('@') == std::string_view::npos ? 0 : authority.find('@') + 1);
  std::string_view host = authority, port;
  // For a bracketed host, close is the index of ']': "[::1]:8080" gives host "[::1]", brackets
  // kept, and port "8080".
  const auto close = authority.starts_with('[') ? authority.find(']') : std::string_view::npos;
  if (authority.starts_with('[')) {  // an IPv6 address
    if (close == std::string_view::npos) return std::unexpected("invalid IPv6 address");
    for (const char c : authority.substr(1, close - 1)) {
      if (!is_ascii_digit(c) && !(c >= 'a' && c <= 'f') && !(c >= 'A' && c <= 'F') && c != ':' && c != '.') {
        return std::unexpected("invalid IPv6 address");
      }
    }
    host = authority.substr(0, close + 1);
  } else if (const auto colon = authority.find(':'); colon != std::string_view::npos) {
    host = authority.substr(0, colon);
  }
  // Anything after the host must start with ':'; "[::1]x" fails here, while a trailing ':' leaves
  // an empty port that passes.
  if (host.size() < authority.size()) {
    if (authority[host.size()] != ':') return std::unexpected("invalid port number");
    port = authority.substr(host.size() + 1);
  }
  if (host.empty()) return std::unexpected("empty host");
  // Bracketed hosts were already checked for hex digits, colons and dots.
  if (!host.starts_with('[')) {
    for (const char c : host) {
      if (!is_ascii_alpha(c) && !is_ascii_digit(c) && c != '-' && c != '.')
        return std::unexpected("invalid domain character");
    }
  }
  std::uint32_t value = 0;
  for (const char c : port) {
    // Each character is folded in and checked at once, so "65535" passes, "65536" fails on its
    // last digit and "8a" fails on the 'a'.
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
    if (!is_ascii_digit(c) || value > 65535) return std::unexpected("invalid port number");
  }
  return {};
}

std::expected<shell::PackageInfo, std::string> package_info() {
  auto version = version::parse_version(kVersion);
  // Fails only when kVersion doesn't parse, passing the parser's text on.
  if (!version) return std::unexpected(version.error());
  return shell::PackageInfo{
      .name = std::string(kProductName),
      .version = std::move(*version),
      .description = std::string(kDescription),
      .authors = std::string(kMaker),
      .package_name = std::string(kPackageName),
  };
}

shell::Context build_host_context(const shell::AssetServer& assets, const IconDecoder& decode_icon) {
  shell::Context context;
  context.config = host_configuration();
  // The config is filled first because this check reads dev_url from it; a bad address ends the
  // program.
  if (auto ok = check_url(context.config.dev_url); !ok) fail_configuration("development address: " + ok.error());
  context.icon_png = window_icon_png();
  // With an empty decoder the default window icon is left unset, while icon_png is still stored.
  if (decode_icon) context.default_window_icon = decode_icon(context.icon_png);
  context.package = or_fail(package_info());
  context.assets = &assets;
  // A capability that can't be resolved ends the program, like the other checks.
  context.permissions = or_fail(resolve_capability(main_capability()));
  return context;
}

}  // namespace vp::main
