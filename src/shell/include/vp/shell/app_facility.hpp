// The application facility: the program's name, version and identifier from its configuration, and what
// a desktop shell answers about itself (its version, multiple windows, package bundle, app-level
// listeners).
#pragma once

#include <memory>

#include "vp/shell/app.hpp"

namespace vp::shell {

[[nodiscard]] std::unique_ptr<Facility> make_app_facility();

}  // namespace vp::shell
