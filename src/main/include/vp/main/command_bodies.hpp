// Bodies of the program's commands, grouped by the file that defines them.
#pragma once

#include "vp/shell/app.hpp"
#include "vp/shell/ipc.hpp"

namespace vp::main::bodies {

using shell::AppHandle;
using shell::InvokeRequest;

// dispatch.cpp
void startup_ready(const AppHandle&, InvokeRequest&);

// commands_update.cpp
void notify_update(const AppHandle&, InvokeRequest&);
void install_from_file(const AppHandle&, InvokeRequest&);

}  // namespace vp::main::bodies
