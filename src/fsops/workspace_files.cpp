#include "vp/fsops/workspace_files.hpp"

#include <algorithm>
#include <compare>
#include <future>
#include <map>
#include <memory>
#include <mutex>

#include "fail.hpp"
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

// The bytes of the latest save in this process that read back whole, with their hash: the next save of
// that file usually finds them unchanged, and then knows the current file's hash from a comparison instead
// of hashing it again. Of a 1 MiB save, that hash is most of the time beyond the flush.
class LastSave {
 public:
  std::optional<std::string> hash_if_holding(const TargetKey& file, const os::Bytes& current) const {
    std::shared_ptr<const Saved> saved;
    {
      const std::lock_guard guard(mutex_);
      saved = saved_;
    }
    if (saved && saved->file == file && std::ranges::equal(saved->bytes, current)) return saved->hash;
    return std::nullopt;
  }
  void remember(TargetKey file, os::Bytes bytes, std::string hash) {
    auto saved = std::make_shared<const Saved>(Saved{std::move(file), std::move(bytes), std::move(hash)});
    const std::lock_guard guard(mutex_);
    saved_ = std::move(saved);
  }

 private:
  struct Saved {
    TargetKey file;
    os::Bytes bytes;
    std::string hash;
  };
  mutable std::mutex mutex_;
  std::shared_ptr<const Saved> saved_;
};

LastSave& last_save() {
  static LastSave saved;
  return saved;
}

// For a guarded replace: reads the current file, tests its hash and keeps it as the previous version.
CodedResult<void> check_current(const SettingsSource& settings, std::string_view root, const os::Path& target,
                                const TargetKey& file, std::string_view expected_hash) {
  auto current = os::read_file(target);
  if (!current) return fail_io(current.error(), "read current data file");
  auto known = last_save().hash_if_holding(file, *current);
  const std::string current_hash = known ? std::move(*known) : fnv1a64_hex(*current);
  if (current_hash != expected_hash) return fail(Code::CONFLICT, "the data file was changed outside Velloran Planner");
  // Kept even when the write then fails.
  keep_previous_version(settings, root, *current);
  return {};
}

// The bytes read back must be the content; their stamp is the answer.
CodedResult<FileStamp> read_back(const os::Path& target, const TargetKey& file, std::string_view content,
                                 std::string content_hash) {
  auto back = os::read_file(target);
  if (!back) return fail_io(back.error(), "read back data file");
  if (!std::ranges::equal(*back, bytes_of(content))) {
    return fail(Code::VERIFY, "read-back of the data file did not match what was written");
  }
  // Equal bytes have equal hashes: the content's serves for the bytes read back.
  FileStamp stamp = make_file_stamp(target, back->size(), content_hash);
  last_save().remember(file, std::move(*back), std::move(content_hash));
  return stamp;
}

}  // namespace

void to_json(nlohmann::ordered_json& json, const ReadTextResult& result) {
  json = {{"content", result.content}, {"stamp", result.stamp}};
}

CodedResult<ReadTextResult> read_text(std::string_view root, std::string_view rel) {
  if (auto ok = require_workspace_folder(root); !ok) return std::unexpected(ok.error());
  auto path = resolve_workspace_path(root, rel);
  if (!path) return std::unexpected(path.error());
  auto text = os::read_file_text(*path);
  if (!text) return fail_io(text.error(), "read " + std::string(rel));
  FileStamp stamp = make_file_stamp(*path, bytes_of(*text));
  if (!encoding::is_utf8(*text)) return fail(Code::IO, std::string(rel) + " is not UTF-8 text");
  return ReadTextResult{std::move(*text), std::move(stamp)};
}

CodedResult<std::optional<FileStamp>> file_stamp(std::string_view root, std::string_view rel) {
  auto path = resolve_workspace_path(root, rel);
  if (!path) return std::unexpected(path.error());
  auto bytes = os::read_file(*path);
  if (!bytes) {
    if (bytes.error().kind == os::ErrorKind::not_found) return std::optional<FileStamp>{};
    return fail_io(bytes.error(), "read file");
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
  // Saves of one file take turns from the hash test to the read-back: the second sees the first one's
  // content, and each answers the stamp of its own.
  const TargetKey file = key_of(*target);
  const auto turn = target_locks().for_target(file);
  const std::lock_guard guard(*turn);
  const bool guarded = overwrite == os::Overwrite::allowed && expected_hash;

  // 1. Three pieces of work that do not wait for each other run at once: this thread writes and flushes the
  //    temporary file, which mostly waits for the disk, one hashes the content for the answer, and one
  //    checks the current file. A 1 MiB save takes about 2.4 ms so against 4 ms in turn. After a failed
  //    check the prepared write is dropped unused, which removes its temporary file.
  auto content_hash = std::async(std::launch::async, [content] { return fnv1a64_hex(content); });
  auto checked = guarded ? std::async(std::launch::async,
                                      [&] { return check_current(settings, root, *target, file, *expected_hash); })
                         : std::future<CodedResult<void>>();
  auto prepared = prepare_atomic_write(*target, bytes_of(content), overwrite);
  if (checked.valid()) {
    if (auto ok = checked.get(); !ok) return std::unexpected(ok.error());
  }
  if (!prepared) return std::unexpected(prepared.error());
  // 2. The rename, and the folder's flush so that the new name survives a power cut.
  if (auto committed = commit_atomic_write(*prepared); !committed) return std::unexpected(committed.error());
  // 3. The read-back.
  return read_back(*target, file, content, content_hash.get());
}

CodedResult<os::Bytes> read_bytes(std::string_view root, std::string_view rel) {
  auto path = resolve_workspace_path(root, rel);
  if (!path) return std::unexpected(path.error());
  auto bytes = os::read_file(*path);
  if (!bytes) return fail_io(bytes.error(), "read " + std::string(rel));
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
