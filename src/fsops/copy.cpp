#include "vp/fsops/copy.hpp"

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

#include "fail.hpp"
#include "vp/fsops/atomic_write.hpp"
#include "vp/fsops/inspect.hpp"
#include "vp/fsops/paths.hpp"
#include "vp/fsops/stamp.hpp"
#include "vp/fsops/text.hpp"
#include "vp/os/atomic_write.hpp"
#include "vp/os/file_id.hpp"
#include "vp/os/path_parts.hpp"
#include "vp/os/pending_writes.hpp"

namespace vp::fsops {
namespace {

CodedResult<os::Path> canonical_destination(const std::string& dst) {
  if (os::metadata(os::Path(dst))) {
    auto path = os::canonical(os::Path(dst));
    if (!path) return fail_io(path.error(), "resolve path");
    return *path;
  }
  // A destination that does not exist yet: only its last level may be new.
  auto split = os::split_path(dst);
  if (!split) return fail(Code::INVALID_PATH, "destination has no parent");
  if (split->name.empty()) return fail(Code::INVALID_PATH, "destination has no name");
  auto parent = os::canonical(os::Path(split->parent));
  if (!parent) return fail_io(parent.error(), "resolve destination");
  return *parent / split->name;
}

// Whole components: "/a/bc" does not start with "/a/b"; equal paths do start with each other.
bool starts_with_path(const os::Path& path, const os::Path& prefix) {
  auto it = path.begin();
  for (const auto& part : prefix) {
    if (part.empty()) continue;  // a trailing separator
    if (it == path.end() || *it != part) return false;
    ++it;
  }
  return true;
}

// Missing, or a folder that holds nothing but ignorable names.
CodedResult<void> check_destination(const os::Path& dst) {
  auto meta = os::metadata(dst);
  if (!meta) return {};
  if (meta->type != os::FileType::directory) return fail(Code::INVALID_PATH, "destination is not a folder");
  auto listing = os::open_dir(dst);
  if (!listing) return fail_io(listing.error(), "list destination");
  if (has_meaningful_entry(*listing)) {
    return fail(Code::DEST_NOT_EMPTY, "the destination folder is not empty; choose an empty folder");
  }
  return {};
}

CodedResult<void> make_folder(const os::Path& folder) {
  if (auto made = os::create_dir_all(folder); !made) return fail_io(made.error(), "create folder");
  return {};
}

// The folders that hold the one being copied now, on both sides. A source folder that is one of them
// can only be reached through a link, and following it would never end (or would copy the copy).
using FolderChain = std::vector<os::FileId>;

bool in_chain(const FolderChain& chain, const os::FileId& id) { return std::ranges::find(chain, id) != chain.end(); }

void add_to_chain(FolderChain& chain, const os::Path& folder) {
  if (auto id = os::file_id(folder)) chain.push_back(*id);
}

CodedResult<void> copy_tree(const os::Path& source, const os::Path& target, CopyResult& counters, FolderChain chain) {
  const auto id = os::file_id(source);
  if (id && in_chain(chain, *id)) return {};
  if (auto made = make_folder(target); !made) return made;
  auto listing = os::open_dir(source);
  if (!listing) return fail_io(listing.error(), "list folder");
  if (id) chain.push_back(*id);
  add_to_chain(chain, target);
  while (auto entry = listing->next()) {
    if (!*entry) continue;
    const std::string& name = (*entry)->name;
    const os::Path from = source / name;
    const os::Path to = target / name;
    auto copied =
        os::is_directory(from) ? copy_tree(from, to, counters, chain) : copy_file_verified(from, to, counters);
    if (!copied) return copied;
  }
  // One flush of the folder makes all the names written into it durable.
  os::sync_dir_after_rename(target);
  return {};
}

}  // namespace

CodedResult<void> copy_file_verified(const os::Path& source, const os::Path& target, CopyResult& counters) {
  auto bytes = os::read_file(source);
  if (!bytes) return fail_io(bytes.error(), "read " + path_text(source));
  // The folder is flushed once by the caller, after all its files.
  auto prepared = prepare_atomic_write(target, *bytes, os::Overwrite::forbidden);
  if (!prepared) return std::unexpected(prepared.error());
  if (auto written = commit_atomic_write(*prepared, os::FolderSync::by_caller); !written) return written;
  auto back = os::read_file(target);
  if (!back) return fail_io(back.error(), "verify " + path_text(target));
  const auto [written_hash, source_hash] = fnv1a64_hex_pair(*back, *bytes);
  if (written_hash != source_hash) {
    return fail(Code::VERIFY, "copy of " + path_text(source) + " does not match the original");
  }
  counters.files += 1;
  counters.bytes += bytes->size();
  return {};
}

CodedResult<void> copy_tree_verified(const os::Path& source, const os::Path& target, CopyResult& counters) {
  return copy_tree(source, target, counters, {});
}

CodedResult<CopyResult> copy_workspace(const std::string& src, const std::string& dst) {
  if (auto ok = require_workspace_folder(src); !ok) return std::unexpected(ok.error());
  auto source = os::canonical(os::Path(src));
  if (!source) return fail_io(source.error(), "resolve workspace");
  auto destination = canonical_destination(dst);
  if (!destination) return std::unexpected(destination.error());
  if (starts_with_path(*destination, *source) || starts_with_path(*source, *destination)) {
    return fail(Code::INVALID_PATH, "the destination cannot be inside the current workspace (or contain it)");
  }
  const os::Path target(dst);
  if (auto ok = check_destination(target); !ok) return std::unexpected(ok.error());
  if (auto made = os::create_dir_all(target); !made) return fail_io(made.error(), "create destination");

  // The end of the process waits for the whole copy, not only for the file being written.
  const os::WriteHold in_flight;
  CopyResult counters;
  if (auto copied = copy_file_verified(*source / DATA_FILE_NAME, target / DATA_FILE_NAME, counters); !copied) {
    return std::unexpected(copied.error());
  }
  // The workspace and the destination themselves hold the game folders: links back to them are cycles too.
  FolderChain roots;
  add_to_chain(roots, *source);
  add_to_chain(roots, target);
  for (std::string_view folder : GAME_FOLDERS) {
    const os::Path from = *source / folder;
    auto copied =
        os::is_directory(from) ? copy_tree(from, target / folder, counters, roots) : make_folder(target / folder);
    if (!copied) return std::unexpected(copied.error());
  }
  os::sync_dir_after_rename(target);
  return counters;
}

void to_json(nlohmann::ordered_json& json, const CopyResult& result) {
  json = {{"files", result.files}, {"bytes", result.bytes}};
}

}  // namespace vp::fsops
