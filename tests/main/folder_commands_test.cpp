// The glue of the folder, inspection, copy and external-file commands: arguments by key, the answer's
// form, and their place in the command table.
#include <gtest/gtest.h>

#include "support/calls.hpp"
#include "support/command_body.hpp"
#include "support/temp_dir.hpp"
#include "vp/main/command_handlers.hpp"

namespace vp::main {
namespace {

namespace fs = std::filesystem;
using shell::Json;
using test::call_body;
using test::command_body;

// Flattens the three reply kinds into one comparable string. An error becomes "error " plus its
// text, JSON is dumped compactly, and bytes become "bytes " plus the bytes as characters. For
// example, the bytes 'p','n','g' become "bytes png".
std::string text_of(const shell::Reply& reply) {
  if (const auto* error = std::get_if<shell::ErrorText>(&reply)) return "error " + error->text;
  if (const auto* json = std::get_if<Json>(&reply)) return json->dump();
  const auto& bytes = std::get<shell::Bytes>(reply);
  return "bytes " + std::string(bytes.begin(), bytes.end());
}

// Each of the twelve names must be in `folder_commands()`, and `find_command` must return an entry
// with the same handler and task mode. This keeps the folder list and the full command table from
// diverging.
TEST(FolderCommands, AreTaskCommandsOfTheTable) {
  const std::string_view expected[] = {
      "inspect_workspace", "path_exists",    "ensure_dir",    "list_dir",       "rename_file", "remove_file",
      "remove_empty_dir",  "copy_workspace", "read_external", "write_external", "open_folder", "reveal_file",
  };
  ASSERT_EQ(folder_commands().size(), std::size(expected));
  for (const auto name : expected) {
    auto own = std::ranges::find(folder_commands(), name, &CommandEntry::name);
    ASSERT_NE(own, folder_commands().end()) << name;
    const CommandEntry* entry = find_command(name);
    ASSERT_NE(entry, nullptr) << name;
    EXPECT_EQ(entry->handler, own->handler) << name;
    EXPECT_EQ(entry->mode, RunMode::task) << name;
  }
}

TEST(FolderCommands, AnswersInTheirForms) {
  test::TempDir dir;
  const std::string root = dir.str();
  fs::create_directory(dir / "src");
  test::write_file(dir / "src/velloran-planner.json", "{}");
  test::write_file(dir / "pic.png", "png");
  struct Case {
    const char* name;
    Json args;
    std::string expected;
  };
  // The cases run in order on one folder, and each builds on the last. `ensure_dir` creates a/b,
  // `list_dir` then finds b, `rename_file` moves a/b to c, and `remove_empty_dir` deletes c. That
  // leaves a as an empty folder, which `remove_file` refuses. The copied src holds one two-byte
  // file "{}", hence files 1 and bytes 2.
  const Case cases[] = {
      {"path_exists", {{"root", root}, {"rel", "pic.png"}}, "true"},
      {"ensure_dir", {{"root", root}, {"rel", "a/b"}}, "null"},
      {"list_dir", {{"root", root}, {"rel", "a"}}, R"([{"name":"b","isDir":true,"size":0}])"},
      {"rename_file", {{"root", root}, {"from", "a/b"}, {"to", "c"}}, "null"},
      {"remove_empty_dir", {{"root", root}, {"rel", "c"}}, "null"},
      {"remove_file", {{"root", root}, {"rel", "a"}}, "error INVALID_PATH: refusing to remove a folder"},
      {"copy_workspace", {{"src", root + "/src"}, {"dst", root + "/dst"}}, R"({"files":1,"bytes":2})"},
      {"inspect_workspace",
       {{"root", root + "/dst"}},
       R"({"exists":true,"isDir":true,"writable":true,"hasJson":true,"hasGenshinDir":true,"hasHsrDir":true,)"
       R"("entryCount":3,"childWorkspaces":[]})"},
      {"read_external", {{"path", root + "/pic.png"}}, "bytes png"},
      {"reveal_file", {{"root", root}, {"rel", "gone"}}, "error NOT_FOUND: gone not found"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(text_of(call_body(command_body(c.name), nullptr, c.name, c.args)), c.expected) << c.name;
}

// The first missing key in reading order is the one reported. `rename_file` has root and to but no
// from, so the error names from. For `copy_workspace`, src is missing, so the dst of the wrong
// type is never reached.
TEST(FolderCommands, ArgumentsAreReadByKeyInOrder) {
  const std::string prefix = "error invalid args ";
  EXPECT_EQ(text_of(call_body(command_body("rename_file"), nullptr, "rename_file", Json{{"root", "/r"}, {"to", "x"}})),
            prefix + "`from` for command `rename_file`: command rename_file missing required key from");
  EXPECT_EQ(text_of(call_body(command_body("copy_workspace"), nullptr, "copy_workspace", Json{{"dst", 1}})),
            prefix + "`src` for command `copy_workspace`: command copy_workspace missing required key src");
  // A bytes payload cannot supply a named key, and the error says so.
  EXPECT_EQ(text_of(call_body(command_body("open_folder"), nullptr, "open_folder", shell::Bytes{})),
            prefix +
                "`path` for command `open_folder`: command open_folder expected a value for key path but the "
                "IPC call used a bytes payload");
}

// The target path comes from the x-path header and is percent-decoded: %20 becomes a space in the
// created file name. The body must be raw bytes, and a JSON body is refused with an IO error.
TEST(FolderCommands, WriteExternalTakesTheRawBodyAndItsHeader) {
  test::TempDir dir;
  shell::Headers headers;
  headers.add("x-path", dir.str() + "/new%20file.bin");
  EXPECT_EQ(
      text_of(call_body(command_body("write_external"), nullptr, "write_external", shell::Bytes{'o', 'k'}, headers)),
      "null");
  EXPECT_EQ(test::read_file(dir / "new file.bin"), "ok");
  EXPECT_EQ(text_of(call_body(command_body("write_external"), nullptr, "write_external", Json::object(), headers)),
            "error IO: expected a binary request body");
}

}  // namespace
}  // namespace vp::main
