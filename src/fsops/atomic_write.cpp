/*
 * Writes a file by way of a temporary beside it that is then renamed over the target, and reports
 * failures as coded errors. prepare checks the parent folder and, when overwrite is forbidden,
 * that the target is absent, then stages the bytes; commit_atomic_write performs the rename and
 * checks that the file on disk has the staged size. Callers either run the two in order or call
 * write_file_atomic, which does both.
 */
#include "vp/fsops/atomic_write.hpp"

#include "fail.hpp"
#include "vp/fsops/text.hpp"
#include "vp/os/path_parts.hpp"

namespace vp::fsops {
namespace {

CodedError already_exists(const os::Path& target) {
  return coded_error(Code::EXISTS, path_text(target) + " already exists");
}

// A failure before the rename.
CodedError preparing_failed(const os::WriteFailure& failure) {
  // Only the create and source steps get their own wording; every later step is reported as
  // writing the temporary file.
  switch (failure.step) {
    case os::WriteStep::create: return map_io_error(failure.error, "create temporary file");
    case os::WriteStep::source: return coded_error(Code::IO, failure.error.text);
    case os::WriteStep::write:
    case os::WriteStep::set_mode:
    case os::WriteStep::flush:
    case os::WriteStep::rename: break;
  }
  return map_io_error(failure.error, "write temporary file");
}

CodedResult<os::PreparedWrite> prepare(const os::Path& target, const os::WriteSource& source, os::Overwrite overwrite) {
  const auto split = os::split_path(target.native());
  if (!split) return fail(Code::INVALID_PATH, "path has no parent folder");
  if (!os::is_directory(split->parent)) {
    return fail(Code::UNAVAILABLE, "folder is not available: " + path_text(split->parent));
  }
  // An early refusal only; the target may still appear before the rename, and the commit then
  // reports it with the same EXISTS error.
  if (overwrite == os::Overwrite::forbidden && os::metadata(target)) return std::unexpected(already_exists(target));
  auto prepared = os::prepare_write(target, source, {.overwrite = overwrite, .mode = std::nullopt});
  if (!prepared) return std::unexpected(preparing_failed(prepared.error()));
  return std::move(*prepared);
}

}  // namespace

CodedResult<os::PreparedWrite> prepare_atomic_write(const os::Path& target, std::span<const std::uint8_t> bytes,
                                                    os::Overwrite overwrite) {
  return prepare(target, os::WriteSource(bytes), overwrite);
}

CodedResult<void> commit_atomic_write(os::PreparedWrite& prepared, os::FolderSync folder_sync) {
  const os::Path& target = prepared.target();
  if (auto committed = prepared.commit(folder_sync); !committed) {
    const os::Error& error = committed.error().error;
    if (prepared.overwrite() == os::Overwrite::forbidden && error.kind == os::ErrorKind::already_exists) {
      return std::unexpected(already_exists(target));
    }
    return fail_io(error, "replace file");
  }
  auto meta = os::metadata(target);
  if (!meta) return fail_io(meta.error(), "verify written file");
  // A size that differs after the rename is reported as a VERIFY error, not as IO.
  if (meta->size != prepared.size()) {
    return fail(Code::VERIFY, "size mismatch after writing " + path_text(target));
  }
  return {};
}

CodedResult<void> write_file_atomic(const os::Path& target, const os::WriteSource& content, os::Overwrite overwrite) {
  auto prepared = prepare(target, content, overwrite);
  if (!prepared) return std::unexpected(prepared.error());
  return commit_atomic_write(*prepared);
}

}  // namespace vp::fsops
