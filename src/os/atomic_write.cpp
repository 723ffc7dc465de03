#include "vp/os/atomic_write.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <utility>

#include "vp/encoding/encoding.hpp"
#include "vp/os/file_mode.hpp"
#include "vp/os/log.hpp"
#include "vp/os/path_parts.hpp"
#include "vp/os/pending_writes.hpp"
#include "vp/os/process.hpp"

namespace vp::os {
namespace {

std::unexpected<WriteFailure> failed(WriteStep step, Error error) {
  return std::unexpected(WriteFailure{step, std::move(error)});
}

// Removed before it is forgotten: until then the end of the process waits for it.
void discard(const Path& temp) {
  if (auto removed = remove_file(temp); !removed)
    log::ignored("remove temporary file " + temp.string(), removed.error());
  forget_pending_file(temp);
}

// Removes a temporary file on every way out of its writing, a thrown one too, unless it is kept.
struct TemporaryFile {
  const Path& path;
  bool kept = false;
  ~TemporaryFile() {
    if (!kept) discard(path);
  }
};

constexpr std::size_t kChunk = 1024 * 1024;

// Writes the whole content into the file; answers how many bytes that was.
WriteResult<std::uint64_t> write_content(File& file, const WriteSource& source) {
  if (const auto* bytes = std::get_if<std::span<const std::uint8_t>>(&source)) {
    if (auto written = file.write_all(*bytes); !written) return failed(WriteStep::write, written.error());
    return bytes->size();
  }
  const auto& next = std::get<ByteSource>(source);
  const auto chunk = std::make_unique_for_overwrite<std::uint8_t[]>(kChunk);
  std::uint64_t total = 0;
  for (;;) {
    auto got = next(std::span(chunk.get(), kChunk));
    if (!got) return failed(WriteStep::source, got.error());
    if (*got == 0) return total;
    if (*got > kChunk) return failed(WriteStep::source, error_fixed("the content's source overran its buffer"));
    if (auto written = file.write_all(std::span(chunk.get(), *got)); !written) {
      return failed(WriteStep::write, written.error());
    }
    total += *got;
  }
}

// Fills, gives the permission bits and flushes the new file; answers its size.
WriteResult<std::uint64_t> fill(File& file, const WriteSource& content, const WriteOptions& options) {
  auto size = write_content(file, content);
  if (!size) return size;
  if (options.mode) {
    if (auto set = set_file_mode(file, *options.mode); !set) return failed(WriteStep::set_mode, set.error());
  }
  if (options.flush) {
    if (auto flushed = file.flush(); !flushed) return failed(WriteStep::flush, flushed.error());
  }
  return size;
}

constexpr std::uint64_t kNameTimeUnitNs = 100;

// The time in a temporary file's name: the system clock in steps of 100 ns, never the same step twice in
// this process, so that writes to one target started within one step still get a file each.
std::uint64_t name_time_ns() {
  static std::atomic<std::uint64_t> next_free{0};
  const std::uint64_t now = system_time_ns() / kNameTimeUnitNs * kNameTimeUnitNs;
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

WriteResult<PreparedWrite> prepare_write(const Path& target, const WriteSource& content, const WriteOptions& options) {
  const auto parts = split_path(target.native());
  if (!parts) return failed(WriteStep::create, error_from_errno(EISDIR));
  const std::string& name = parts->name;
  Path temp = parts->parent /
              temporary_name(name.empty() || !encoding::is_utf8(name) ? "file" : name, process_id(), name_time_ns());

  // Pending until it is renamed or removed: an end of the process that cannot wait for it removes it.
  auto file = create_pending_file(temp);
  if (!file) return failed(WriteStep::create, file.error());
  TemporaryFile owned{temp};
  auto size = fill(*file, content, options);
  // After a good flush the data is on disk, and a late close error cannot lose it.
  if (auto closed = file->close(); !closed && size)
    log::ignored("close temporary file " + temp.string(), closed.error());
  if (!size) return std::unexpected(size.error());
  PreparedWrite prepared(target, temp, parts->parent, *size, options.overwrite, options.flush);
  owned.kept = true;
  return prepared;
}

WriteResult<void> write_file(const Path& target, const WriteSource& content, const WriteOptions& options) {
  auto prepared = prepare_write(target, content, options);
  if (!prepared) return std::unexpected(prepared.error());
  return prepared->commit(options.flush ? FolderSync::now : FolderSync::by_caller);
}

PreparedWrite::PreparedWrite(Path target, Path temp, Path folder, std::uint64_t size, Overwrite overwrite, bool flushed)
    : target_(std::move(target)),
      temp_(std::move(temp)),
      folder_(std::move(folder)),
      size_(size),
      overwrite_(overwrite),
      flushed_(flushed),
      pending_(true) {}

PreparedWrite::PreparedWrite(PreparedWrite&& other) noexcept
    : target_(std::move(other.target_)),
      temp_(std::move(other.temp_)),
      folder_(std::move(other.folder_)),
      size_(other.size_),
      overwrite_(other.overwrite_),
      flushed_(other.flushed_),
      pending_(std::exchange(other.pending_, false)) {}

PreparedWrite::~PreparedWrite() {
  if (pending_) discard(temp_);
}

WriteResult<void> PreparedWrite::commit(FolderSync folder_sync) {
  if (!pending_) return failed(WriteStep::rename, error_fixed("write already finished"));
  pending_ = false;
  const bool forbid = overwrite_ == Overwrite::forbidden;
  if (forbid && metadata(target_)) {
    discard(temp_);
    return failed(WriteStep::rename, error_from_errno(EEXIST));
  }
  // ext4 writes a file renamed over another out at once (auto_da_alloc), which costs an unflushed write the
  // time it is there to save and holds up the flushes running beside it: it swaps names with the old file
  // instead, then removes that. A missing target, or a file system that cannot swap, takes the rename.
  if (!flushed_ && !forbid) {
    if (auto swapped = exchange_names(temp_, target_);
        swapped || (swapped.error().code != ENOENT && swapped.error().code != ENOTSUP)) {
      discard(temp_);
      if (!swapped) return failed(WriteStep::rename, swapped.error());
      return {};
    }
  }
  // Without replace, a target that appeared after the test above is refused by the rename itself.
  if (auto renamed = forbid ? rename_noreplace(temp_, target_) : rename_replace(temp_, target_); !renamed) {
    discard(temp_);
    return failed(WriteStep::rename, renamed.error());
  }
  forget_pending_file(temp_);
  if (folder_sync == FolderSync::now) sync_dir_after_rename(folder_);
  return {};
}

void sync_dir_after_rename(const Path& folder) {
  if (auto synced = sync_dir(folder); !synced) {
    log::ignored("flush folder " + folder.string(), synced.error());
  }
}

}  // namespace vp::os
