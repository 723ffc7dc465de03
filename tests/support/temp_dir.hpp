// A fresh folder under the system's temporary folder, removed with everything in it at the end.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

namespace vp::test {

class TempDir {
 public:
  // mkdtemp swaps the trailing XXXXXX in place for a unique suffix and creates the folder with
  // owner-only access; on failure the process aborts, so a TempDir always names a folder that
  // exists.
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vp-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    // Owner permissions are restored first, so a test that locked the folder does not stop
    // remove_all; errors land in ec, so the destructor never throws.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
  }
  // Copies would remove the same folder twice.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  [[nodiscard]] const std::filesystem::path& path() const { return path_; }
  [[nodiscard]] std::string str() const { return path_.string(); }
  [[nodiscard]] std::filesystem::path operator/(const std::string& rel) const { return path_ / rel; }

 private:
  std::filesystem::path path_;
};

inline void write_file(const std::filesystem::path& path, const std::string& content) {
  // trunc replaces earlier content; binary writes the bytes unchanged.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Names in a folder, sorted.
inline std::vector<std::string> names_in(const std::filesystem::path& dir) {
  std::vector<std::string> out;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) out.push_back(entry.path().filename().string());
  // directory_iterator's order is unspecified; sorting makes the list comparable.
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace vp::test
