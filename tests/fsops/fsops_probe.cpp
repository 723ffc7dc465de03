// Runs one file-service operation in its own process, so that tests can run it as another user, inside
// a small file system, or kill it midway. Prints the answer (or the error text) on one line.
//   fsops_probe atomic <target> <size> create|replace
//   fsops_probe save <root> <rel> <content> create|replace [expected hash]
//   fsops_probe read <root> <rel>
//   fsops_probe saver <root> <rel>      repeated guarded saves of the next version, until killed
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "versions.hpp"
#include "vp/fsops/atomic_write.hpp"
#include "vp/fsops/errors.hpp"
#include "vp/fsops/text.hpp"
#include "vp/fsops/workspace_files.hpp"
#include "vp/os/process.hpp"

namespace {

using vp::fsops::coded_text;

using namespace vp;

fsops::RememberedFolder remembered;
const fsops::SettingsSource kSettings{[]() -> std::expected<os::Path, std::string> {
                                        auto data = os::user_data_dir();
                                        if (!data) return std::unexpected(data.error().text);
                                        return *data / "com.marvossen.velloranplanner";
                                      },
                                      &remembered};

// The mode argument as the program reads it: "create" never overwrites, any other mode replaces.
os::Overwrite save_mode(const char* mode) {
  return std::strcmp(mode, "create") == 0 ? os::Overwrite::forbidden : os::Overwrite::allowed;
}

int print(const fsops::CodedResult<void>& outcome) {
  std::puts(outcome ? "ok" : coded_text(outcome.error()).c_str());
  return 0;
}

int saver(const std::string& root, const std::string& rel) {
  for (;;) {
    auto current = fsops::read_text(root, rel);
    if (!current) {
      std::fprintf(stderr, "%s\n", coded_text(current.error()).c_str());
      return 1;
    }
    const auto version = test::version_of(current->content);
    if (!version) return 2;
    auto saved = fsops::write_text_guarded(kSettings, root, rel, test::version_text(*version + 1),
                                           os::Overwrite::allowed, current->stamp.hash);
    if (!saved) {
      std::fprintf(stderr, "%s\n", coded_text(saved.error()).c_str());
      return 1;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string op = argc > 1 ? argv[1] : "";
  if (op == "atomic" && argc == 5) {
    std::string bytes(std::stoull(argv[3]), 'x');
    return print(fsops::write_file_atomic(
        argv[2], fsops::bytes_of(bytes),
        std::strcmp(argv[4], "replace") == 0 ? os::Overwrite::allowed : os::Overwrite::forbidden));
  }
  if (op == "save" && (argc == 6 || argc == 7)) {
    std::optional<std::string_view> hash;
    if (argc == 7) hash = argv[6];
    auto saved = fsops::write_text_guarded(kSettings, argv[2], argv[3], argv[4], save_mode(argv[5]), hash);
    std::puts(saved ? nlohmann::ordered_json(*saved).dump().c_str() : coded_text(saved.error()).c_str());
    return 0;
  }
  if (op == "read" && argc == 4) {
    auto read = fsops::read_text(argv[2], argv[3]);
    std::puts(read ? nlohmann::ordered_json(*read).dump().c_str() : coded_text(read.error()).c_str());
    return 0;
  }
  if (op == "saver" && argc == 4) return saver(argv[2], argv[3]);
  std::fprintf(stderr, "usage: fsops_probe atomic|save|read|saver ...\n");
  return 64;
}
