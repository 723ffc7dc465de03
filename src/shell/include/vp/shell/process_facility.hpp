// The process facility: "process|restart" answers null, then restarts the application.
#pragma once

#include <memory>

#include "vp/shell/app.hpp"

namespace vp::shell {

[[nodiscard]] std::unique_ptr<Facility> make_process_facility();

}  // namespace vp::shell
