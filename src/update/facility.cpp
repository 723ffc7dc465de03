/*
 * Serves the page's "update" and "resource" commands. check fetches the update manifest from the
 * configured endpoints, picks a release for this version and platform, and stores it as a
 * PendingUpdate in the shared Resources table. Its answer carries the resource id (rid) together
 * with the offer. download, install and download_and_install then name that rid: download streams
 * the package with progress events and keeps it only once its signature verifies, and install
 * replaces the program file with the kept bytes. Network and disk work runs in tasks spawned off
 * the calling thread. resource/close drops an entry from the same table.
 */
#include "vp/update/facility.hpp"

#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>

#include "vp/os/process.hpp"
#include "vp/shell/args.hpp"
#include "vp/shell/reply.hpp"
#include "vp/shell/router.hpp"
#include "vp/update/http.hpp"
#include "vp/update/manifest.hpp"
#include "vp/update/minisign.hpp"
#include "vp/update/replace_program.hpp"
#include "vp/update/resources.hpp"
#include "vp/update/settings.hpp"

namespace vp::update {
namespace {

using shell::Json;
using shell::reply::answer;
using shell::reply::fail;
using Answer = std::expected<Json, std::string>;

// Size caps: the manifest may be at most 1 MiB (1 << 20 bytes), and a package at most 256 MiB.
constexpr std::uint64_t kMaxManifestBytes = std::uint64_t{1} << 20;
constexpr std::uint64_t kMaxPackageBytes = std::uint64_t{256} << 20;

// An offered update: what the check found, and the package once it is downloaded and verified.
class PendingUpdate final : public Resource {
 public:
  explicit PendingUpdate(Release found) : release(std::move(found)) {}
  // The release is const and never changes, so it is read without the mutex.
  const Release release;
  // The mutex guards downloading and package, which concurrent tasks for the same rid both touch.
  std::mutex mutex;
  bool downloading = false;
  std::optional<Bytes> package;
};

FetchOptions base_options(const shell::Config& config, const Settings& settings) {
  FetchOptions options;
  options.allow_plain_http = settings.allow_plain_http;
  options.ca_file = settings.ca_file;
  options.user_agent = "velloran-planner/" + config.version;
  return options;
}

std::expected<std::uint32_t, std::string> read_rid(const shell::InvokeRequest& request) {
  auto value = shell::arg_value(request, "rid");
  if (!value) return std::unexpected(value.error());
  // The rid must be an unsigned JSON integer that fits in 32 bits. For example, 4294967296, -1 and
  // 1.5 are all rejected.
  if (!value->is_number_unsigned() || value->get<std::uint64_t>() > UINT32_MAX) {
    return std::unexpected(shell::invalid_args_text(request.name, "rid", "expected a resource id"));
  }
  return value->get<std::uint32_t>();
}

Answer check(Resources& resources, const shell::Config& config) {
  auto settings = read_settings(config);
  if (!settings) return std::unexpected(settings.error());
  FetchOptions options = base_options(config, *settings);
  options.what = "update manifest";
  options.max_bytes = kMaxManifestBytes;
  // Endpoints are tried in order and the first successful fetch wins. If all of them fail, the
  // error of the last one tried is returned.
  std::expected<Bytes, std::string> manifest = std::unexpected(std::string());
  for (const auto& endpoint : settings->endpoints) {
    manifest = fetch(endpoint, options);
    if (manifest) break;
  }
  if (!manifest) return std::unexpected(manifest.error());

  const std::string_view text(reinterpret_cast<const char*>(manifest->data()), manifest->size());
  auto found = select_release(text, config.version, platform_key());
  if (!found) return std::unexpected(found.error());
  // When the manifest holds no release to offer, the answer is null and no resource is created.
  if (!*found) return Json(nullptr);
  const Release& release = **found;
  Json offer = Json::object();
  offer["version"] = release.version;
  offer["currentVersion"] = config.version;
  offer["notes"] = release.notes;
  offer["pubDate"] = release.pub_date ? Json(*release.pub_date) : Json(nullptr);
  // The Resources table owns the PendingUpdate from here on. The rid and the offer fields are
  // merged into one answer object.
  const std::uint32_t rid = resources.add(std::make_shared<PendingUpdate>(release));
  Json out = Json::object();
  out["rid"] = rid;
  out.update(offer);
  return out;
}

// Streams the package, reporting to the page's event, and keeps it once its signature holds.
Answer fetch_package(shell::App& app, PendingUpdate& pending, const std::string& event) {
  {
    // The flag is claimed under the lock, so a second concurrent download of the same rid fails at
    // once instead of fetching twice.
    std::lock_guard lock(pending.mutex);
    if (pending.downloading) return std::unexpected(std::string("this update is already being downloaded"));
    pending.downloading = true;
  }
  // Every failure path returns through done, which clears the flag so the download can be retried.
  auto done = [&pending](Answer result) {
    std::lock_guard lock(pending.mutex);
    pending.downloading = false;
    return result;
  };
  auto settings = read_settings(app.context().config);
  if (!settings) return done(std::unexpected(settings.error()));
  FetchOptions options = base_options(app.context().config, *settings);
  options.what = "update package";
  options.max_bytes = kMaxPackageBytes;
  options.connect_timeout_ms = 15'000;
  // The download may take up to an hour in total, but it is stopped after 30 s without data.
  options.total_timeout_ms = 60L * 60 * 1000;
  options.stall_timeout_s = 30;
  FetchEvents events;
  events.on_start = [&app, &event](std::optional<std::uint64_t> length) {
    app.emit(event, Json{{"kind", "started"}, {"contentLength", length ? Json(*length) : Json(nullptr)}});
  };
  events.on_chunk = [&app, &event](std::size_t length) {
    app.emit(event, Json{{"kind", "progress"}, {"chunkLength", length}});
  };
  // The fetch runs without holding the mutex, so an install started meanwhile sees no package yet
  // and answers "not downloaded".
  auto package = fetch(pending.release.url, options, events);
  if (!package) return done(std::unexpected(package.error()));
  app.emit(event, Json{{"kind", "finished"}});

  const Release& release = pending.release;
  // The bytes are checked against the configured public key, and against the release's signature,
  // version and platform, before anything is kept.
  if (auto verified = verify_package(settings->pubkey, release.signature, *package, release.version, release.platform);
      !verified) {
    return done(std::unexpected(verified.error()));
  }
  std::lock_guard lock(pending.mutex);
  pending.package = std::move(*package);
  pending.downloading = false;
  return Json(nullptr);
}

// The lock is held through the replacement, so no concurrent download can swap the package while
// it is being written.
Answer install_package(PendingUpdate& pending, const os::Result<os::Path>& program_file) {
  std::lock_guard lock(pending.mutex);
  if (!pending.package) return std::unexpected(std::string("the update has not been downloaded"));
  if (!program_file) {
    return std::unexpected("could not install the update: find the program file: " + program_file.error().text);
  }
  if (auto replaced = replace_executable(*program_file, *pending.package); !replaced) {
    return std::unexpected(replaced.error());
  }
  // After this reset, a second install of the same rid answers "not downloaded".
  pending.package.reset();  // installed: the bytes are no longer needed
  return Json(nullptr);
}

class UpdateFacility final : public shell::Facility {
 public:
  UpdateFacility(std::shared_ptr<Resources> resources, os::Result<os::Path> program_file)
      : resources_(std::move(resources)), program_file_(std::move(program_file)) {}

  std::string_view name() const override { return "update"; }

  void handle(const shell::AppHandle& app, std::string_view command, shell::InvokeRequest request) override {
    // Network and disk work never runs on the main thread.
    auto shared = std::make_shared<shell::InvokeRequest>(std::move(request));
    if (command == "check") {
      app->spawn_task(
          [resources = resources_, app, shared] { answer(*shared, check(*resources, app->context().config)); });
      return;
    }
    // download_and_install sets both flags. The install then runs only if the download succeeded.
    const bool download = command == "download" || command == "download_and_install";
    const bool install = command == "install" || command == "download_and_install";
    if (!download && !install) {
      return fail(*shared, shell::unhandled_text(shared->name));
    }
    auto rid = read_rid(*shared);
    if (!rid) return fail(*shared, std::move(rid.error()));
    std::string event;
    // The progress event name is required only when downloading.
    if (download) {
      auto name = shell::arg_string(*shared, "event");
      if (!name) return fail(*shared, std::move(name.error()));
      event = std::move(*name);
    }
    app->spawn_task(
        [resources = resources_, program_file = program_file_, app, shared, rid = *rid, event, download, install] {
          // The rid is looked up inside the task. A rid that was closed or never existed fails
          // there.
          auto pending = resources->get_as<PendingUpdate>(rid);
          if (!pending) return fail(*shared, "there is no update with resource id " + std::to_string(rid));
          Answer result = Json(nullptr);
          if (download) result = fetch_package(*app, *pending, event);
          if (result && install) result = install_package(*pending, program_file);
          answer(*shared, std::move(result));
        });
  }

 private:
  std::shared_ptr<Resources> resources_;
  // The program file is resolved once, at construction. A failure to find it is kept and reported
  // only when an install is attempted.
  const os::Result<os::Path> program_file_;
};

class ResourceFacility final : public shell::Facility {
 public:
  explicit ResourceFacility(std::shared_ptr<Resources> resources) : resources_(std::move(resources)) {}

  std::string_view name() const override { return "resource"; }

  void handle(const shell::AppHandle&, std::string_view command, shell::InvokeRequest request) override {
    if (command != "close") {
      return fail(request, shell::unhandled_text(request.name));
    }
    auto rid = read_rid(request);
    if (!rid) return fail(request, std::move(rid.error()));
    if (!resources_->close(*rid)) return fail(request, "there is no resource with id " + std::to_string(*rid));
    request.responder.respond(Json(nullptr));
  }

 private:
  std::shared_ptr<Resources> resources_;
};

}  // namespace

std::shared_ptr<Resources> shared_resources() {
  // This function-local static holds one table for the whole process. The update and resource
  // facilities share it when both are given this pointer.
  static const auto resources = std::make_shared<Resources>();
  return resources;
}

std::unique_ptr<shell::Facility> make_update_facility(std::shared_ptr<Resources> resources) {
  return std::make_unique<UpdateFacility>(std::move(resources), os::executable_path());
}

std::unique_ptr<shell::Facility> make_update_facility(std::shared_ptr<Resources> resources, os::Path program_file) {
  return std::make_unique<UpdateFacility>(std::move(resources), std::move(program_file));
}

std::unique_ptr<shell::Facility> make_resource_facility(std::shared_ptr<Resources> resources) {
  return std::make_unique<ResourceFacility>(std::move(resources));
}

}  // namespace vp::update
