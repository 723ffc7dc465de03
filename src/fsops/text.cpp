/*
 * Presents paths as text for the page, never failing on non-UTF-8 bytes.
 */
#include "vp/fsops/text.hpp"

#include "vp/encoding/encoding.hpp"

namespace vp::fsops {

std::string path_text(const os::Path& path) { return encoding::utf8_lossy(path.native()); }

}  // namespace vp::fsops
