// Coded errors and path rules.
#include <gtest/gtest.h>

#include <cerrno>
#include <optional>

#include "support/temp_dir.hpp"
#include "vp/fsops/errors.hpp"
#include "vp/fsops/paths.hpp"
#include "vp/fsops/text.hpp"

namespace vp::fsops {
namespace {

using fsops::coded_text;

// Each errno is sorted into a code by its kind: missing entries and non-folders become NOT_FOUND,
// access refusals PERMISSION, existing entries EXISTS, busy files LOCKED, and every other kind in
// these cases (full disk, read-only system, non-empty folder) falls to IO. The text joins the
// code, the context, the system message and the errno number, as in "PERMISSION: read x:
// Permission denied (os error 13)" for EACCES.
TEST(MapIoError, CodeFromCategoryAndTextWithContext) {
  struct Case {
    int err;
    std::string expected;
  };
  const Case cases[] = {
      {ENOENT, "NOT_FOUND: read x: No such file or directory (os error 2)"},
      {ENOTDIR, "NOT_FOUND: read x: Not a directory (os error 20)"},
      {EACCES, "PERMISSION: read x: Permission denied (os error 13)"},
      {EPERM, "PERMISSION: read x: Operation not permitted (os error 1)"},
      {EEXIST, "EXISTS: read x: File exists (os error 17)"},
      {EBUSY, "LOCKED: read x: Device or resource busy (os error 16)"},
      {ETXTBSY, "LOCKED: read x: Text file busy (os error 26)"},
      {ENOSPC, "IO: read x: No space left on device (os error 28)"},
      {EROFS, "IO: read x: Read-only file system (os error 30)"},
      {ENOTEMPTY, "IO: read x: Directory not empty (os error 39)"},
  };
  for (const auto& c : cases) EXPECT_EQ(coded_text(map_io_error(os::error_from_errno(c.err), "read x")), c.expected);
  // An error built from fixed text has no errno, so it takes IO and ends with its own text,
  // without an "(os error N)" suffix.
  EXPECT_EQ(coded_text(map_io_error(os::error_fixed("failed to write whole buffer"), "write temporary file")),
            "IO: write temporary file: failed to write whole buffer");
  // A coded error made directly keeps its code and message unchanged.
  EXPECT_EQ(coded_text(coded_error(Code::DEST_NOT_EMPTY, "m")), "DEST_NOT_EMPTY: m");
}

// A relative path is joined to the root with one slash, and a trailing slash on the root is not
// doubled. It is refused when it is absolute, ends in a slash, has an empty, "." or ".." piece,
// holds a backslash, or looks like a drive prefix such as "C:x". A root that is empty or only
// whitespace, including non-ASCII spaces, is refused whatever the relative part.
TEST(ResolveWorkspacePath, JoinsSafePiecesAndRefusesTheRest) {
  struct Case {
    std::string root, rel;
    std::optional<std::string> path;  // nothing: refused
    // Left empty for the cases that succeed.
    std::string error = "";
  };
  const std::string unsafe = "INVALID_PATH: unsafe relative path: ";
  const Case cases[] = {
      {"/w", "", "/w"},
      {"/w", "a/b", "/w/a/b"},
      {"/w/", "a/b", "/w/a/b"},
      {"/w\\", "a", "/w\\/a"},  // "\" is an ordinary character of a folder name here
      {" /w ", "a", " /w /a"},  // the root is used untrimmed
      {"/w", "...", "/w/..."},
      {"/w", "a./ b/CON", "/w/a./ b/CON"},
      {"/w", std::string("a\0b", 3), std::string("/w/a\0b", 6)},
      {"", "a", std::nullopt, "INVALID_PATH: empty workspace path"},
      {" \t\u00a0\u3000", "", std::nullopt, "INVALID_PATH: empty workspace path"},
      {"/w", "/a", std::nullopt, unsafe + "/a"},
      {"/w", "a/", std::nullopt, unsafe + "a/"},
      {"/w", "a//b", std::nullopt, unsafe + "a//b"},
      {"/w", "./a", std::nullopt, unsafe + "./a"},
      {"/w", "a/..", std::nullopt, unsafe + "a/.."},
      {"/w", "..", std::nullopt, unsafe + ".."},
      {"/w", "a\\b", std::nullopt, unsafe + "a\\b"},
      {"/w", "C:x", std::nullopt, unsafe + "C:x"},
  };
  // The joined path is compared through native(), so the exact bytes count, including an embedded
  // NUL.
  for (const auto& c : cases) {
    auto got = resolve_workspace_path(c.root, c.rel);
    if (c.path) {
      ASSERT_TRUE(got) << c.rel << ": " << coded_text(got.error());
      EXPECT_EQ(got->native(), *c.path);
    } else {
      ASSERT_FALSE(got) << c.rel;
      EXPECT_EQ(coded_text(got.error()), c.error);
    }
  }
}

// A symbolic link to a folder passes. An empty root, a file, a missing path, and a real folder
// written with a leading space all fail, and the message repeats the root exactly as it was given.
TEST(RequireWorkspaceFolder, OnlyAnExistingFolderPasses) {
  test::TempDir dir;
  test::write_file(dir / "file", "x");
  std::filesystem::create_directory_symlink(dir.path(), dir / "link");
  EXPECT_TRUE(require_workspace_folder(dir.str()));
  EXPECT_TRUE(require_workspace_folder((dir / "link").string()));
  for (const std::string& root :
       {std::string(), (dir / "file").string(), (dir / "missing").string(), std::string(" ") + dir.str()}) {
    auto got = require_workspace_folder(root);
    ASSERT_FALSE(got) << root;
    EXPECT_EQ(coded_text(got.error()), "UNAVAILABLE: workspace folder is not available: " + root);
  }
}

}  // namespace
}  // namespace vp::fsops
