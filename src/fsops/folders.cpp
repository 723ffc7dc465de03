#include "vp/fsops/folders.hpp"

#include "fail.hpp"
#include "vp/encoding/encoding.hpp"
#include "vp/fsops/paths.hpp"
#include "vp/fsops/text.hpp"

namespace vp::fsops {

CodedResult<bool> path_exists(std::string_view root, std::string_view rel) {
  auto path = resolve_workspace_path(root, rel);
  if (!path) return std::unexpected(path.error());
  return os::metadata(*path).has_value();
}

CodedResult<void> ensure_dir(std::string_view root, std::string_view rel) {
  if (auto ok = require_workspace_folder(root); !ok) return ok;
  auto path = resolve_workspace_path(root, rel);
  if (!path) return std::unexpected(path.error());
  if (auto made = os::create_dir_all(*path); !made) {
    return fail_io(made.error(), "create folder " + std::string(rel));
  }
  return {};
}

CodedResult<std::vector<DirEntry>> list_dir(std::string_view root, std::string_view rel) {
  auto path = resolve_workspace_path(root, rel);
  if (!path) return std::unexpected(path.error());
  auto listing = os::open_dir(*path);
  if (!listing) return fail_io(listing.error(), "list folder");
  std::vector<DirEntry> entries;
  while (auto entry = listing->next()) {
    if (!*entry) continue;
    DirEntry out;
    // The listing's own type: a link is never a folder, whatever it points to.
    out.is_dir = (*entry)->type == os::FileType::directory;
    if (!out.is_dir) {
      // Linux listings record no sizes; one stat of the entry itself, links not followed. An entry that
      // cannot be measured (a folder that may be read but not searched) is listed with size 0; only one
      // that has gone since it was listed is left out.
      auto meta = listing->entry_metadata((*entry)->name);
      if (meta) {
        out.size = meta->size;
      } else if (meta.error().kind == os::ErrorKind::not_found) {
        continue;
      }
    }
    out.name = encoding::utf8_lossy((*entry)->name);
    entries.push_back(std::move(out));
  }
  return entries;
}

CodedResult<void> rename_file(std::string_view root, std::string_view from, std::string_view to) {
  if (auto ok = require_workspace_folder(root); !ok) return ok;
  auto source = resolve_workspace_path(root, from);
  if (!source) return std::unexpected(source.error());
  auto target = resolve_workspace_path(root, to);
  if (!target) return std::unexpected(target.error());
  if (!os::metadata(*source)) return fail(Code::NOT_FOUND, std::string(from) + " not found");
  if (os::metadata(*target)) return fail(Code::EXISTS, std::string(to) + " already exists");
  if (!os::is_directory(target->parent_path())) {
    return fail(Code::UNAVAILABLE, "folder not available for " + std::string(to));
  }
  // Refuses a target that appeared since the test above instead of replacing it.
  if (auto moved = os::rename_noreplace(*source, *target); !moved) return fail_io(moved.error(), "rename");
  return {};
}

CodedResult<void> remove_file(std::string_view root, std::string_view rel) {
  auto path = resolve_workspace_path(root, rel);
  if (!path) return std::unexpected(path.error());
  if (os::is_directory(*path)) return fail(Code::INVALID_PATH, "refusing to remove a folder");
  auto removed = os::remove_file(*path);
  if (!removed && removed.error().kind != os::ErrorKind::not_found) return fail_io(removed.error(), "delete file");
  return {};
}

CodedResult<void> remove_empty_dir(std::string_view root, std::string_view rel) {
  auto path = resolve_workspace_path(root, rel);
  if (!path) return std::unexpected(path.error());
  auto removed = os::remove_empty_dir(*path);
  if (removed) return {};
  os::Error error = removed.error();
  if (error.kind == os::ErrorKind::not_found) {
    auto entry = os::symlink_metadata(*path);
    if (!entry || entry->type == os::FileType::directory) return {};  // already gone
    // Still there: it names a file or a link, which is refused rather than missing.
    error.kind = os::ErrorKind::other;
  }
  return fail_io(error, "remove folder");
}

void to_json(nlohmann::ordered_json& json, const DirEntry& entry) {
  json = {{"name", entry.name}, {"isDir", entry.is_dir}, {"size", entry.size}};
}

}  // namespace vp::fsops
