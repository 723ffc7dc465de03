#include "vp/fsops/workspace_files.hpp"

#include <algorithm>
#include <compare>
#include <map>
#include <memory>
#include <mutex>

#include "beside.hpp"
#include "vp/encoding/encoding.hpp"
#include "vp/fsops/atomic_write.hpp"
#include "vp/fsops/paths.hpp"
#include "vp/fsops/recovery.hpp"
#include "vp/fsops/text.hpp"
#include "vp/os/atomic_write.hpp"
#include "vp/os/file_id.hpp"
#include "vp/os/log.hpp"
#include "vp/os/path_parts.hpp"
#include "vp/os/pending_writes.hpp"

namespace vp::fsops {
namespace {

// One file as the rename of a save replaces it: its folder's identity, whatever path leads there (a
// doubled "/", a "." or "..", a link to the folder), and its name in that folder. A folder that cannot be
// identified is known by the path's text; the save then fails on its way anyway.
struct TargetKey {
  os::FileId folder;
  std::string name;
  friend auto operator<=>(const TargetKey&, const TargetKey&) = default;
};

TargetKey key_of(const os::Path& target) {
  if (auto split = os::split_path(target.native())) {
    if (auto folder = os::file_id(split->parent.empty() ? os::Path(".") : split->parent)) {
      return {*folder, std::move(split->name)};
    }
  }
  return {{}, target.native()};
}

// One lock per target file, so that two guarded saves of one file in this process cannot both pass the
// hash test before either has renamed: the second then sees the first one's content and gets CONFLICT.
class TargetLocks {
 public:
  std::shared_ptr<std::mutex> for_target(const TargetKey& key) {
    std::lock_guard guard(mutex_);
    if (locks_.size() > 64) std::erase_if(locks_, [](const auto& item) { return item.second.expired(); });
    auto& slot = locks_[key];
    auto lock = slot.lock();
    if (!lock) {
      lock = std::make_shared<std::mutex>();
      slot = lock;
    }
    return lock;
  }

 private:
  std::mutex mutex_;
  std::map<TargetKey, std::weak_ptr<std::mutex>> locks_;
};

TargetLocks& target_locks() {
  static TargetLocks locks;
  return locks;
}

// The bytes of the last save that read back equal to its content, with their hash. A guarded save that
// finds the data file still holding exactly these bytes knows their hash without computing it again.
// One file's bytes are kept, those of the latest save.
class LastSaved {
 public:
  std::optional<std::string> hash_if_holding(const TargetKey& file, const os::Bytes& current) const {
    std::shared_ptr<const Entry> entry;
    {
      std::lock_guard guard(mutex_);
      entry = entry_;
    }
    if (entry && entry->file == file && std::ranges::equal(entry->bytes, current)) return entry->hash;
    return std::nullopt;
  }
  void remember(const TargetKey& file, os::Bytes bytes, std::string hash) {
    auto entry = std::make_shared<const Entry>(Entry{file, std::move(bytes), std::move(hash)});
    std::lock_guard guard(mutex_);
    entry_ = std::move(entry);
  }

 private:
  struct Entry {
    TargetKey file;
    os::Bytes bytes;
    std::string hash;
  };
  mutable std::mutex mutex_;
  std::shared_ptr<const Entry> entry_;
};

LastSaved& last_saved() {
  static LastSaved saved;
  return saved;
}

Beside<std::string> hash_beside(std::string_view content) {
  return beside([content] { return fnv1a64_hex(content); });
}

// Kept only as a safety copy: every failure is logged and the save goes on. It replaces the older copy
// through the careful writer, so the recovery folder holds one of the two whole whatever happens to the
// program meanwhile; unflushed, as a safety copy is not worth the save's time.
void keep_previous_version(const SettingsSource& settings, std::string_view root, const os::Bytes& bytes) {
  constexpr std::string_view kWhat = "keep the previous version of the data file";
  auto dir = recovery_dir(settings);
  if (!dir) return os::log::ignored(kWhat, dir.error().message);
  const os::Path copy = *dir / ("previous-" + fnv1a64_hex(root) + ".json");
  if (auto written =
          os::write_file(copy, bytes, {.overwrite = os::Overwrite::allowed, .mode = std::nullopt, .flush = false});
      !written) {
    os::log::ignored(kWhat, written.error().error);
  }
}

// Reads the current file and tests its hash; keeps it as the previous version when it matched. Sets the
// content's hash once the current file has been read.
CodedResult<void> check_current(const SettingsSource& settings, std::string_view root, const os::Path& target,
                                const TargetKey& file, std::string_view content, std::string_view expected_hash,
                                Beside<std::string>& content_hash) {
  auto current = os::read_file(target);
  if (!current) return std::unexpected(map_io_error(current.error(), "read current data file"));
  std::string current_hash;
  auto known = last_saved().hash_if_holding(file, *current);
  if (known) {
    current_hash = std::move(*known);
  } else {
    auto [current_of, content_of] = fnv1a64_hex_pair(*current, bytes_of(content));
    current_hash = std::move(current_of);
    content_hash = Beside<std::string>::done(std::move(content_of));
  }
  if (current_hash != expected_hash) {
    return std::unexpected(coded_error(Code::CONFLICT, "the data file was changed outside Velloran Planner"));
  }
  // Only a save that goes on needs the content's hash.
  if (known) content_hash = hash_beside(content);
  keep_previous_version(settings, root, *current);
  return {};
}

// The temporary file is written and flushed while the current file is checked beside; when the current
// file's hash did not match, the prepared write is dropped, which removes it.
CodedResult<os::PreparedWrite> prepare_guarded(const SettingsSource& settings, std::string_view root,
                                               const os::Path& target, const TargetKey& file, std::string_view content,
                                               std::string_view expected_hash, Beside<std::string>& content_hash) {
  auto checking =
      beside([&] { return check_current(settings, root, target, file, content, expected_hash, content_hash); });
  auto prepared = prepare_atomic_write(target, bytes_of(content), os::Overwrite::allowed);
  if (auto checked = checking.get(); !checked) return std::unexpected(checked.error());
  return prepared;
}

// The stamp of the bytes read back, which must be the content's.
CodedResult<FileStamp> read_back(const os::Path& target, const TargetKey& file, std::string_view content,
                                 Beside<std::string>& content_hash) {
  auto back = os::read_file(target);
  if (!back) return std::unexpected(map_io_error(back.error(), "read back data file"));
  if (!std::ranges::equal(*back, bytes_of(content))) {
    return std::unexpected(coded_error(Code::VERIFY, "read-back of the data file did not match what was written"));
  }
  // Equal bytes have equal hashes: the content's serves for the bytes read back.
  std::string hash = content_hash.get();
  FileStamp stamp = make_file_stamp(target, back->size(), hash);
  last_saved().remember(file, std::move(*back), std::move(hash));
  return stamp;
}

}  // namespace

nlohmann::ordered_json to_json(const ReadTextResult& result) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["content"] = result.content;
  out["stamp"] = to_json(result.stamp);
  return out;
}

CodedResult<ReadTextResult> read_text(std::string_view root, std::string_view rel) {
  if (auto ok = require_workspace_folder(root); !ok) return std::unexpected(ok.error());
  auto path = resolve_workspace_path(root, rel);
  if (!path) return std::unexpected(path.error());
  auto text = os::read_file_text(*path);
  if (!text) return std::unexpected(map_io_error(text.error(), "read " + std::string(rel)));
  FileStamp stamp = make_file_stamp(*path, bytes_of(*text));
  if (!encoding::is_utf8(*text)) return std::unexpected(coded_error(Code::IO, std::string(rel) + " is not UTF-8 text"));
  return ReadTextResult{std::move(*text), std::move(stamp)};
}

CodedResult<std::optional<FileStamp>> file_stamp(std::string_view root, std::string_view rel) {
  auto path = resolve_workspace_path(root, rel);
  if (!path) return std::unexpected(path.error());
  auto bytes = os::read_file(*path);
  if (!bytes) {
    if (bytes.error().kind == os::ErrorKind::not_found) return std::optional<FileStamp>{};
    return std::unexpected(map_io_error(bytes.error(), "read file"));
  }
  return std::optional<FileStamp>(make_file_stamp(*path, *bytes));
}

CodedResult<FileStamp> write_text_guarded(const SettingsSource& settings, std::string_view root, std::string_view rel,
                                          std::string_view content, os::Overwrite overwrite,
                                          std::optional<std::string_view> expected_hash) {
  if (auto ok = require_workspace_folder(root); !ok) return std::unexpected(ok.error());
  auto target = resolve_workspace_path(root, rel);
  if (!target) return std::unexpected(target.error());

  // The end of the process waits for the whole save, the previous-version copy and the read-back included.
  const os::WriteHold in_flight;
  // Held through the read-back, so the answered stamp is of this save's own content.
  const TargetKey file = key_of(*target);
  auto lock = target_locks().for_target(file);
  std::lock_guard guard(*lock);

  Beside<std::string> content_hash;
  const bool guarded = overwrite == os::Overwrite::allowed && expected_hash;
  if (!guarded) content_hash = hash_beside(content);
  auto prepared = guarded ? prepare_guarded(settings, root, *target, file, content, *expected_hash, content_hash)
                          : prepare_atomic_write(*target, bytes_of(content), overwrite);
  if (!prepared) return std::unexpected(prepared.error());
  auto committed = commit_atomic_write(*prepared, os::FolderSync::by_caller);
  // Only a rename needs the folder flushed: on success, or when the check after it failed.
  if (!prepared->renamed()) return std::unexpected(committed.error());
  // The new name is made durable beside the read-back, which does not depend on it.
  auto folder_synced = beside([folder = target->parent_path()] { os::sync_dir_after_rename(folder); });
  if (!committed) return std::unexpected(committed.error());
  return read_back(*target, file, content, content_hash);
}

CodedResult<os::Bytes> read_bytes(std::string_view root, std::string_view rel) {
  auto path = resolve_workspace_path(root, rel);
  if (!path) return std::unexpected(path.error());
  auto bytes = os::read_file(*path);
  if (!bytes) return std::unexpected(map_io_error(bytes.error(), "read " + std::string(rel)));
  return std::move(*bytes);
}

CodedResult<void> write_bytes(std::string_view root, std::string_view rel, os::Overwrite overwrite,
                              const os::WriteSource& content) {
  if (auto ok = require_workspace_folder(root); !ok) return std::unexpected(ok.error());
  auto target = resolve_workspace_path(root, rel);
  if (!target) return std::unexpected(target.error());
  return write_file_atomic(*target, content, overwrite);
}

}  // namespace vp::fsops
