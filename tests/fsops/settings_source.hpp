// A settings source over a temporary folder, counting how often the folder was located.
#pragma once

#include <atomic>
#include <memory>

#include "support/temp_dir.hpp"
#include "vp/fsops/settings.hpp"

namespace vp::test {

struct TestSettings {
  TempDir dir;
  std::filesystem::path app_data = dir / "data/com.marvossen.velloranplanner";
  std::shared_ptr<std::atomic<int>> located = std::make_shared<std::atomic<int>>(0);
  fsops::RememberedFolder remembered;
  fsops::SettingsSource source{[path = app_data, count = located]() -> std::expected<os::Path, std::string> {
                                 ++*count;
                                 return path;
                               },
                               &remembered};
};

// A source whose data folder cannot be found.
inline fsops::SettingsSource unknown_settings(fsops::RememberedFolder& remembered) {
  return {[]() -> std::expected<os::Path, std::string> { return std::unexpected("unknown path"); }, &remembered};
}

}  // namespace vp::test
