#include "vp/fsops/text.hpp"

namespace vp::fsops {

std::string path_text(const os::Path& path) { return utf8_lossy(path.native()); }

}  // namespace vp::fsops
