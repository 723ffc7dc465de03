#include "vp/fsops/atomic_write.hpp"

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <utility>

#include "vp/encoding/encoding.hpp"
#include "vp/fsops/paths.hpp"
#include "vp/fsops/text.hpp"
#include "vp/os/pending_writes.hpp"
#include "vp/os/process.hpp"

namespace vp::fsops {
namespace {

CodedError already_exists(const os::Path& target) {
  return coded_error(Code::EXISTS, path_text(target) + " already exists");
}

// Removed before it is forgotten: until then the end of the process waits for it.
void discard(const os::Path& temp) {
  (void)os::remove_file(temp);
  os::forget_pending_file(temp);
}

// Removes a temporary file on every way out of its writing, a thrown one too, unless it is kept.
struct TemporaryFile {
  const os::Path& path;
  bool kept = false;
  ~TemporaryFile() {
    if (!kept) discard(path);
  }
};

constexpr std::size_t kChunk = 1024 * 1024;

// Writes the whole content into the file; answers how many bytes that was.
CodedResult<std::uint64_t> write_content(os::File& file, const WriteSource& source) {
  if (const auto* bytes = std::get_if<std::span<const std::uint8_t>>(&source)) {
    if (auto written = file.write_all(*bytes); !written)
      return std::unexpected(map_io_error(written.error(), "write temporary file"));
    return bytes->size();
  }
  const auto& next = std::get<ChunkSource>(source);
  const auto chunk = std::make_unique_for_overwrite<std::uint8_t[]>(kChunk);
  std::uint64_t total = 0;
  for (;;) {
    auto got = next(std::span(chunk.get(), kChunk));
    if (!got) return std::unexpected(got.error());
    if (*got == 0) return total;
    if (*got > kChunk) return std::unexpected(coded_error(Code::IO, "the content's source overran its buffer"));
    if (auto written = file.write_all(std::span(chunk.get(), *got)); !written) {
      return std::unexpected(map_io_error(written.error(), "write temporary file"));
    }
    total += *got;
  }
}

constexpr std::uint64_t kNameTimeUnitNs = 100;

// The time in a temporary file's name: the system clock in steps of 100 ns, never the same step twice in
// this process, so that writes to one target started within one step still get a file each.
std::uint64_t name_time_ns() {
  static std::atomic<std::uint64_t> next_free{0};
  const std::uint64_t now = os::system_time_ns() / kNameTimeUnitNs * kNameTimeUnitNs;
  std::uint64_t unused = next_free.load(std::memory_order_relaxed);
  std::uint64_t time = 0;
  do {
    time = std::max(now, unused);
  } while (!next_free.compare_exchange_weak(unused, time + kNameTimeUnitNs, std::memory_order_relaxed));
  return time;
}

}  // namespace

std::string temporary_name(std::string_view final_name, std::uint32_t pid, std::uint64_t time_ns) {
  std::string name = ".";
  name += final_name;
  name += '.';
  name += std::to_string(pid);
  name += '-';
  name += std::to_string(time_ns / kNameTimeUnitNs * kNameTimeUnitNs);
  name += ".vptmp";
  return name;
}

namespace {

CodedResult<PreparedWrite> prepare(const os::Path& target, const WriteSource& source, Overwrite overwrite) {
  const auto split = split_path(target.native());
  if (!split) return std::unexpected(coded_error(Code::INVALID_PATH, "path has no parent folder"));
  if (!os::is_directory(split->parent)) {
    return std::unexpected(coded_error(Code::UNAVAILABLE, "folder is not available: " + path_text(split->parent)));
  }
  if (overwrite == Overwrite::forbidden && os::metadata(target)) return std::unexpected(already_exists(target));

  const std::string& name = split->name;
  os::Path temp = split->parent / temporary_name(name.empty() || !encoding::is_utf8(name) ? "file" : name,
                                                 os::process_id(), name_time_ns());

  // Pending until it is renamed or removed: an end of the process that cannot wait for it removes it.
  auto file = os::create_pending_file(temp);
  if (!file) return std::unexpected(map_io_error(file.error(), "create temporary file"));
  TemporaryFile owned{temp};
  auto size = write_content(*file, source);
  if (size) {
    if (auto flushed = file->flush(); !flushed)
      size = std::unexpected(map_io_error(flushed.error(), "write temporary file"));
  }
  // After a good flush the data is on disk, and a late close error cannot lose it.
  (void)file->close();
  if (!size) return std::unexpected(size.error());
  PreparedWrite prepared(target, temp, split->parent, *size, overwrite);
  owned.kept = true;
  return prepared;
}

}  // namespace

CodedResult<PreparedWrite> prepare_atomic_write(const os::Path& target, std::span<const std::uint8_t> bytes,
                                                Overwrite overwrite) {
  return prepare(target, WriteSource(bytes), overwrite);
}

PreparedWrite::PreparedWrite(os::Path target, os::Path temp, os::Path parent, std::uint64_t size, Overwrite overwrite)
    : target_(std::move(target)),
      temp_(std::move(temp)),
      parent_(std::move(parent)),
      size_(size),
      overwrite_(overwrite),
      pending_(true) {}

PreparedWrite::PreparedWrite(PreparedWrite&& other) noexcept
    : target_(std::move(other.target_)),
      temp_(std::move(other.temp_)),
      parent_(std::move(other.parent_)),
      size_(other.size_),
      overwrite_(other.overwrite_),
      pending_(std::exchange(other.pending_, false)),
      renamed_(other.renamed_) {}

PreparedWrite::~PreparedWrite() {
  if (pending_) discard(temp_);
}

CodedResult<void> PreparedWrite::commit(FolderSync folder_sync) {
  if (!pending_) return std::unexpected(coded_error(Code::IO, "write already finished"));
  pending_ = false;
  const bool forbid = overwrite_ == Overwrite::forbidden;
  if (forbid && os::metadata(target_)) {
    discard(temp_);
    return std::unexpected(already_exists(target_));
  }
  auto renamed = forbid ? os::rename_noreplace(temp_, target_) : os::rename_replace(temp_, target_);
  if (!renamed) {
    discard(temp_);
    // Without replace, a target that appeared after the test above is refused by the rename itself.
    if (forbid && renamed.error().kind == os::ErrorKind::already_exists)
      return std::unexpected(already_exists(target_));
    return std::unexpected(map_io_error(renamed.error(), "replace file"));
  }
  renamed_ = true;
  os::forget_pending_file(temp_);
  // Make the new name durable; the rename has happened, so a failure here changes nothing to report.
  if (folder_sync == FolderSync::now) (void)os::sync_dir(parent_);

  auto meta = os::metadata(target_);
  if (!meta) return std::unexpected(map_io_error(meta.error(), "verify written file"));
  if (meta->size != size_) {
    return std::unexpected(coded_error(Code::VERIFY, "size mismatch after writing " + path_text(target_)));
  }
  return {};
}

CodedResult<void> write_file_atomic(const os::Path& target, const WriteSource& content, Overwrite overwrite) {
  auto prepared = prepare(target, content, overwrite);
  if (!prepared) return std::unexpected(prepared.error());
  return prepared->commit();
}

}  // namespace vp::fsops
