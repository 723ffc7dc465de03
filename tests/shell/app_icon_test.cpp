// The program's icon for desktop services: found in an icon theme's folders, or written to a file of its own.
#include "vp/shell/app_icon.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/log_capture.hpp"
#include "support/temp_dir.hpp"

namespace vp::shell {
namespace {

namespace fs = std::filesystem;

TEST(AppIcon, TheThemeHasTheNameInHicolorOrUnthemed) {
  struct Case {
    const char* file;  // below the second of two theme folders; "" for none
    bool found;
  };
  // Only the exact name with .png or .svg under hicolor/<size>/apps, or straight in a theme
  // folder, is found; longer names, other extensions, other subfolders and other themes are not.
  const Case cases[] = {
      {"hicolor/128x128/apps/velloran-planner.png", true},
      {"hicolor/scalable/apps/velloran-planner.svg", true},
      {"velloran-planner.png", true},  // an icon outside any theme, as in /usr/share/pixmaps
      {"", false},
      {"hicolor/128x128/apps/velloran-planner-old.png", false},
      {"hicolor/128x128/apps/velloran-planner.jpg", false},
      {"hicolor/128x128/mimetypes/velloran-planner.png", false},
      {"hicolor/128x128/velloran-planner.png", false},
      {"Adwaita/128x128/apps/velloran-planner.png", false},  // another theme: not where the install puts it
  };
  for (const auto& c : cases) {
    test::TempDir dir;
    // The first folder does not exist, so in_theme has to pass over a missing folder and still
    // search the second.
    const std::vector<fs::path> folders{dir / "missing", dir / "share-icons"};
    fs::create_directories(folders[1]);
    // An empty name writes nothing and leaves only the empty theme folder.
    if (*c.file != '\0') {
      fs::create_directories((folders[1] / c.file).parent_path());
      test::write_file(folders[1] / c.file, "icon");
    }
    EXPECT_EQ(app_icon::in_theme("velloran-planner", folders), c.found) << c.file;
  }

  test::TempDir dir;
  fs::create_directories(dir / "hicolor/128x128/apps/velloran-planner.png");
  const std::vector<fs::path> folders{dir.path()};
  EXPECT_FALSE(app_icon::in_theme("velloran-planner", folders)) << "a folder of that name is no icon";
}

TEST(AppIcon, TheIconFileHoldsTheBytesAndIsRewrittenOnlyWhenItDiffers) {
  test::TempDir dir;
  const std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', 0, 1, 2};
  const fs::path folder = dir / "cache" / "com.example.app";
  const fs::path file = folder / "velloran-planner.png";

  EXPECT_EQ(app_icon::icon_file("velloran-planner", png, folder), "file://" + file.string());
  EXPECT_EQ(test::read_file(file), std::string(png.begin(), png.end()));

  // The same bytes: the file is left alone.
  struct stat before {};
  ASSERT_EQ(::stat(file.c_str(), &before), 0);
  EXPECT_EQ(app_icon::icon_file("velloran-planner", png, folder), "file://" + file.string());
  struct stat after {};
  ASSERT_EQ(::stat(file.c_str(), &after), 0);
  // The same inode shows the file was not replaced when its bytes were unchanged.
  EXPECT_EQ(after.st_ino, before.st_ino);

  // Different content in the file is replaced by the new bytes.
  test::write_file(file, "an older icon");
  EXPECT_EQ(app_icon::icon_file("velloran-planner", png, folder), "file://" + file.string());
  EXPECT_EQ(test::read_file(file), std::string(png.begin(), png.end()));

  EXPECT_EQ(app_icon::icon_file("velloran-planner", {}, folder), "") << "no bytes, no icon";
  test::write_file(dir / "a-file", "");
  // The parent "a-file" is a regular file, so the folder cannot be made and the answer is "".
  EXPECT_EQ(app_icon::icon_file("velloran-planner", png, dir / "a-file" / "below"), "") << "no folder, no icon";
}

TEST(AppIcon, AnIconFileThatCannotBeWrittenLeavesATraceInTheLog) {
  test::TempDir dir;
  const std::vector<std::uint8_t> png{1};
  test::write_file(dir / "a-file", "");
  test::LogCapture log;
  EXPECT_EQ(app_icon::icon_file("velloran-planner", png, dir / "a-file" / "below"), "");
  // A folder that cannot be made is logged once, with ENOTDIR's text.
  EXPECT_EQ(log.messages(), std::vector<std::string>{"ignored: make the folder of the program's icon file: Not a "
                                                     "directory (os error 20)"});
  // A folder where the file should be: the file cannot take its place.
  fs::create_directories(dir / "cache" / "velloran-planner.png");
  EXPECT_EQ(app_icon::icon_file("velloran-planner", png, dir / "cache"), "");
  const auto messages = log.messages();
  ASSERT_EQ(messages.size(), 2u);
  // The second failure is logged at the write step, and only the start of the message is compared.
  EXPECT_TRUE(messages[1].starts_with("ignored: write the program's icon file: ")) << messages[1];
}

TEST(AppIcon, AFolderNameNeedingEscapesGivesAValidUri) {
  test::TempDir dir;
  const std::vector<std::uint8_t> png{1};
  // The space becomes %20 and '#' becomes %23; an unescaped '#' would start a fragment of the URI.
  EXPECT_EQ(app_icon::icon_file("velloran-planner", png, dir / "my cache#1"),
            "file://" + dir.str() + "/my%20cache%231/velloran-planner.png");
}

}  // namespace
}  // namespace vp::shell
