#include "vp/fsops/atomic_write.hpp"

#include <optional>

#include "vp/fsops/text.hpp"
#include "vp/os/process.hpp"

namespace vp::fsops {
namespace {

struct Split {
  os::Path parent;
  std::string final_name;  // empty when the last component is "." or ".."
};

// The parent folder and last component, ignoring trailing separators. Nothing for an empty path or "/".
std::optional<Split> split_target(const std::string& path) {
  std::size_t end = path.size();
  while (end > 0 && path[end - 1] == '/') --end;
  if (end == 0) return std::nullopt;
  const std::size_t slash = path.rfind('/', end - 1);
  Split out;
  std::string last = slash == std::string::npos ? path.substr(0, end) : path.substr(slash + 1, end - slash - 1);
  if (last != "." && last != "..") out.final_name = std::move(last);
  if (slash == std::string::npos) return out;  // a bare name: its parent is the empty path
  std::size_t parent_end = slash;
  while (parent_end > 0 && path[parent_end - 1] == '/') --parent_end;
  out.parent = parent_end == 0 ? os::Path("/") : os::Path(path.substr(0, parent_end));
  return out;
}

CodedError already_exists(const os::Path& target) {
  return coded_error(Code::EXISTS, path_text(target) + " already exists");
}

void discard(const os::Path& temp) { (void)os::remove_file(temp); }

}  // namespace

std::string temporary_name(std::string_view final_name, std::uint32_t pid, std::uint64_t time_ns) {
  std::string name = ".";
  name += final_name;
  name += '.';
  name += std::to_string(pid);
  name += '-';
  name += std::to_string(time_ns);
  name += ".vptmp";
  return name;
}

Outcome<void> write_file_atomic(const os::Path& target, std::span<const std::uint8_t> bytes, Overwrite overwrite) {
  const auto split = split_target(target.native());
  if (!split) return std::unexpected(coded_error(Code::INVALID_PATH, "path has no parent folder"));
  if (!os::is_directory(split->parent)) {
    return std::unexpected(coded_error(Code::UNAVAILABLE, "folder is not available: " + path_text(split->parent)));
  }
  const bool forbid = overwrite == Overwrite::forbidden;
  if (forbid && os::metadata(target)) return std::unexpected(already_exists(target));

  const std::string& name = split->final_name;
  const os::Path temp =
      split->parent / temporary_name(name.empty() || !is_utf8(name) ? "file" : name, os::process_id(),
                                     os::system_time_ns());

  auto file = os::create_new(temp);
  if (!file) return std::unexpected(map_io_error(file.error(), "create temporary file"));
  auto written = file->write_all(bytes);
  if (written) written = file->flush();
  if (!written) {
    (void)file->close();
    discard(temp);
    return std::unexpected(map_io_error(written.error(), "write temporary file"));
  }
  // The data is on disk after the flush; a late close error cannot lose it.
  (void)file->close();

  if (forbid && os::metadata(target)) {
    discard(temp);
    return std::unexpected(already_exists(target));
  }
  auto renamed = forbid ? os::rename_noreplace(temp, target) : os::rename_replace(temp, target);
  if (!renamed) {
    discard(temp);
    // Without replace, a target that appeared after the test above is refused by the rename itself.
    if (forbid && renamed.error().kind == os::ErrorKind::already_exists) return std::unexpected(already_exists(target));
    return std::unexpected(map_io_error(renamed.error(), "replace file"));
  }
  // Make the new name durable; the rename has happened, so a failure here changes nothing to report.
  (void)os::sync_dir(split->parent);

  auto meta = os::metadata(target);
  if (!meta) return std::unexpected(map_io_error(meta.error(), "verify written file"));
  if (meta->size != bytes.size()) {
    return std::unexpected(coded_error(Code::VERIFY, "size mismatch after writing " + path_text(target)));
  }
  return {};
}

}  // namespace vp::fsops
