// The application facility: "app|name", "app|version", "app|identifier", from the program's configuration.
#pragma once

#include <memory>

#include "vp/shell/app.hpp"

namespace vp::shell {

[[nodiscard]] std::unique_ptr<Facility> make_app_facility();

}  // namespace vp::shell
