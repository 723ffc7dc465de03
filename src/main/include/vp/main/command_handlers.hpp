// The handlers of the program's commands (the glue between a request and a body), grouped by the file that
// defines them: each reads its arguments, runs the body and answers.
#pragma once

#include "vp/shell/app.hpp"
#include "vp/shell/ipc.hpp"

namespace vp::main::handlers {

using shell::AppHandle;
using shell::InvokeRequest;

// commands_startup.cpp
void startup_ready(const AppHandle&, InvokeRequest&);

// commands_update.cpp
void notify_update(const AppHandle&, InvokeRequest&);
void install_from_file(const AppHandle&, InvokeRequest&);

// commands_files.cpp
void app_info(const AppHandle&, InvokeRequest&);
void load_app_config(const AppHandle&, InvokeRequest&);
void save_app_config(const AppHandle&, InvokeRequest&);
void read_text(const AppHandle&, InvokeRequest&);
void file_stamp(const AppHandle&, InvokeRequest&);
void write_text_guarded(const AppHandle&, InvokeRequest&);
void read_bytes(const AppHandle&, InvokeRequest&);
void write_bytes(const AppHandle&, InvokeRequest&);
void write_recovery(const AppHandle&, InvokeRequest&);
void read_recovery(const AppHandle&, InvokeRequest&);
void delete_recovery(const AppHandle&, InvokeRequest&);
void list_recovery(const AppHandle&, InvokeRequest&);

// commands_folders.cpp
void inspect_workspace(const AppHandle&, InvokeRequest&);
void path_exists(const AppHandle&, InvokeRequest&);
void ensure_dir(const AppHandle&, InvokeRequest&);
void list_dir(const AppHandle&, InvokeRequest&);
void rename_file(const AppHandle&, InvokeRequest&);
void remove_file(const AppHandle&, InvokeRequest&);
void remove_empty_dir(const AppHandle&, InvokeRequest&);
void copy_workspace(const AppHandle&, InvokeRequest&);
void read_external(const AppHandle&, InvokeRequest&);
void write_external(const AppHandle&, InvokeRequest&);
void open_folder(const AppHandle&, InvokeRequest&);
void reveal_file(const AppHandle&, InvokeRequest&);

}  // namespace vp::main::handlers
