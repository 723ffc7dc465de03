// The handlers of the program's commands (the glue between a request and a body), grouped by the file that
// defines them: each reads its arguments, runs the body and answers.
#pragma once

#include "vp/shell/app.hpp"
#include "vp/shell/ipc.hpp"

namespace vp::main::handlers {

// commands_startup.cpp
void startup_ready(const shell::AppHandle&, shell::InvokeRequest&);

// commands_update.cpp
void notify_update(const shell::AppHandle&, shell::InvokeRequest&);
void install_from_file(const shell::AppHandle&, shell::InvokeRequest&);

// commands_files.cpp
void app_info(const shell::AppHandle&, shell::InvokeRequest&);
void load_app_config(const shell::AppHandle&, shell::InvokeRequest&);
void save_app_config(const shell::AppHandle&, shell::InvokeRequest&);
void read_text(const shell::AppHandle&, shell::InvokeRequest&);
void file_stamp(const shell::AppHandle&, shell::InvokeRequest&);
void write_text_guarded(const shell::AppHandle&, shell::InvokeRequest&);
void read_bytes(const shell::AppHandle&, shell::InvokeRequest&);
void write_bytes(const shell::AppHandle&, shell::InvokeRequest&);
void write_recovery(const shell::AppHandle&, shell::InvokeRequest&);
void read_recovery(const shell::AppHandle&, shell::InvokeRequest&);
void delete_recovery(const shell::AppHandle&, shell::InvokeRequest&);
void list_recovery(const shell::AppHandle&, shell::InvokeRequest&);

// commands_folders.cpp
void inspect_workspace(const shell::AppHandle&, shell::InvokeRequest&);
void path_exists(const shell::AppHandle&, shell::InvokeRequest&);
void ensure_dir(const shell::AppHandle&, shell::InvokeRequest&);
void list_dir(const shell::AppHandle&, shell::InvokeRequest&);
void rename_file(const shell::AppHandle&, shell::InvokeRequest&);
void remove_file(const shell::AppHandle&, shell::InvokeRequest&);
void remove_empty_dir(const shell::AppHandle&, shell::InvokeRequest&);
void copy_workspace(const shell::AppHandle&, shell::InvokeRequest&);
void read_external(const shell::AppHandle&, shell::InvokeRequest&);
void write_external(const shell::AppHandle&, shell::InvokeRequest&);
void open_folder(const shell::AppHandle&, shell::InvokeRequest&);
void reveal_file(const shell::AppHandle&, shell::InvokeRequest&);

}  // namespace vp::main::handlers
