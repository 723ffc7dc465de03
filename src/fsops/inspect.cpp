/*
 * Looks at a folder the user may pick as a workspace and reports, for the page, what it holds.
 * inspect_workspace fills a WorkspaceInspection from the folder's metadata, a bounded listing of
 * its entries and, unless a data file is already there, a write probe. to_json turns the
 * inspection into the page's field names. is_ignorable_name decides which entries count, both in
 * the inspection and in has_meaningful_entry.
 */
#include "vp/fsops/inspect.hpp"

#include "vp/encoding/encoding.hpp"
#include "vp/fsops/text.hpp"
#include "vp/os/log.hpp"
#include "vp/os/pending_writes.hpp"
#include "vp/os/process.hpp"

namespace vp::fsops {
namespace {

bool is_child_workspace(const os::Path& folder) {
  return os::is_directory(folder) && os::is_regular_file(folder / DATA_FILE_NAME);
}

// Create-new, then delete at once; the name is the same for every probe of this process.
bool write_probe(const os::Path& root) {
  os::Path probe = root / (".vp-write-test-" + std::to_string(os::process_id()));
  auto file = os::create_pending_file(probe);
  if (!file) return false;
  // The probe has answered: what befalls the empty file afterwards changes nothing.
  if (auto closed = file->close(); !closed) os::log::ignored("close the write probe", closed.error());
  if (auto removed = os::remove_file(probe); !removed) os::log::ignored("remove the write probe", removed.error());
  // The probe is dropped from the pending-file record only after the removal, whether or not the
  // removal succeeded.
  os::forget_pending_file(probe);
  return true;
}

}  // namespace

bool is_ignorable_name(std::string_view name) {
  if (name.empty()) return false;
  // Any dot-name, "." and ".." included, is ignorable; an empty name is not.
  if (name.front() == '.') return true;
  return encoding::equals_ignoring_ascii_case(name, "desktop.ini") ||
         encoding::equals_ignoring_ascii_case(name, "thumbs.db");
}

// Consumes the listing up to the first entry that is neither unreadable nor ignorable; an empty or
// all-ignorable folder gives false.
bool has_meaningful_entry(os::DirReader& listing) {
  while (auto entry = listing.next()) {
    if (!*entry) continue;
    if (!is_ignorable_name(encoding::utf8_lossy((*entry)->name))) return true;
  }
  return false;
}

WorkspaceInspection inspect_workspace(const std::string& root_text) {
  WorkspaceInspection out;
  const os::Path root(root_text);
  auto meta = os::metadata(root);
  out.exists = meta.has_value();
  out.is_dir = meta && meta->type == os::FileType::directory;
  // A missing path or a non-folder returns with every other field at its default, writable false
  // included.
  if (!out.is_dir) return out;

  out.has_json = os::is_regular_file(root / DATA_FILE_NAME);
  out.has_genshin_dir = os::is_directory(root / GAME_FOLDERS[0]);
  out.has_hsr_dir = os::is_directory(root / GAME_FOLDERS[1]);

  // The listing comes before the probe, so the probe file never shows in it.
  if (auto listing = os::open_dir(root)) {
    std::size_t examined = 0;
    // Ignorable names use up the limit but are not counted. If the limit is 3 and the first
    // readable entries are ".git", "a" and "b", entry_count ends at 2 and later entries are never
    // seen.
    while (examined < INSPECT_ENTRY_LIMIT) {
      auto entry = listing->next();
      if (!entry) break;
      if (!*entry) continue;  // unreadable entries do not use up the limit
      ++examined;
      std::string name = encoding::utf8_lossy((*entry)->name);
      if (is_ignorable_name(name)) continue;
      ++out.entry_count;
      if (out.child_workspaces.size() < CHILD_WORKSPACE_LIMIT && is_child_workspace(root / (*entry)->name)) {
        out.child_workspaces.push_back(std::move(name));
      }
    }
  }

  // A folder that already holds a data file counts as writable without a probe.
  out.writable = out.has_json || write_probe(root);
  return out;
}

void to_json(nlohmann::ordered_json& json, const WorkspaceInspection& inspection) {
  json = {{"exists", inspection.exists},
          {"isDir", inspection.is_dir},
          {"writable", inspection.writable},
          {"hasJson", inspection.has_json},
          {"hasGenshinDir", inspection.has_genshin_dir},
          {"hasHsrDir", inspection.has_hsr_dir},
          {"entryCount", inspection.entry_count},
          {"childWorkspaces", inspection.child_workspaces}};
}

}  // namespace vp::fsops
