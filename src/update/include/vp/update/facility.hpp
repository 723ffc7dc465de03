// The shell's update facility ("update|check", "update|download", "update|install",
// "update|download_and_install") and the resource facility ("resource|close") that releases what an
// update holds. Both share one table of resources, so a resource id from "update|check" can be closed.
#pragma once

#include <memory>

#include "vp/os/fs.hpp"
#include "vp/shell/app.hpp"

namespace vp::update {

class Resources;

// The process-wide table of resources that both facilities below use by default.
[[nodiscard]] std::shared_ptr<Resources> shared_resources();

// The update facility. Its endpoint, public key and the running version come from the application's
// context ("updater" settings and the version) when a command runs. An install replaces the running
// executable, as found when the facility is made.
[[nodiscard]] std::unique_ptr<shell::Facility> make_update_facility(
    std::shared_ptr<Resources> resources = shared_resources());

// The same, replacing `program_file` on install instead of the running executable.
[[nodiscard]] std::unique_ptr<shell::Facility> make_update_facility(std::shared_ptr<Resources> resources,
                                                                    os::Path program_file);

// "resource|close": drops a resource (for an update: the downloaded package it holds).
[[nodiscard]] std::unique_ptr<shell::Facility> make_resource_facility(
    std::shared_ptr<Resources> resources = shared_resources());

}  // namespace vp::update
