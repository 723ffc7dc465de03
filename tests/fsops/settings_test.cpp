// The settings folder, the settings file, the application facts and the recovery folder.
#include "vp/fsops/settings.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "settings_source.hpp"
#include "vp/fsops/errors.hpp"
#include "vp/fsops/recovery.hpp"
#include "vp/os/process.hpp"

namespace vp::fsops {
namespace {

using fsops::coded_text;

using test::TestSettings;

// app_info makes the settings folder and reports the recovery path, but does not create the
// recovery folder. Dumping both sides as ordered_json makes the key order part of the comparison.
TEST(Settings, AppInfoCreatesOnlyTheSettingsFolder) {
  TestSettings s;
  auto info = app_info(s.source, "1.4.0");
  ASSERT_TRUE(info) << coded_text(info.error());
  const std::string dir = s.app_data.string();
  EXPECT_EQ(nlohmann::ordered_json(*info).dump(),
            nlohmann::ordered_json({{"version", "1.4.0"},
                                    {"configPath", dir + "/app-config.json"},
                                    {"exeDir", os::executable_path()->parent_path().string()},
                                    {"recoveryDir", dir + "/recovery"},
                                    {"platform", "linux"}})
                .dump());
  EXPECT_TRUE(std::filesystem::is_directory(s.app_data));
  EXPECT_FALSE(std::filesystem::exists(s.app_data / "recovery"));
}

// Before any save, loading yields an empty optional rather than an error and creates no file.
// Empty text, non-JSON text, and text with a byte-order mark and CRLF line ends each come back
// byte for byte.
TEST(Settings, LoadAndSaveKeepTheTextExactly) {
  TestSettings s;
  auto none = load_app_config(s.source);
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->has_value());
  EXPECT_EQ(test::names_in(s.app_data), std::vector<std::string>{});

  for (const std::string content : {"", "not json at all", "\xEF\xBB\xBF{\r\n  \"v\": 1\r\n}"}) {
    ASSERT_TRUE(save_app_config(s.source, content));
    auto loaded = load_app_config(s.source);
    ASSERT_TRUE(loaded && loaded->has_value());
    EXPECT_EQ(**loaded, content);
  }
  // Repeated saves reuse the one settings file and leave no other entry beside it.
  EXPECT_EQ(test::names_in(s.app_data), std::vector<std::string>{"app-config.json"});

  // Bytes that are not valid UTF-8 are refused at load with IO, not returned.
  test::write_file(s.app_data / "app-config.json", "bad \xFF");
  EXPECT_EQ(coded_text(load_app_config(s.source).error()), "IO: read app settings: stream did not contain valid UTF-8");
}

// The locating lambda counts its calls; the count stays at one across three commands because the
// first successful location is kept in the RememberedFolder.
TEST(Settings, LocationIsFoundOnceAndRemembered) {
  TestSettings s;
  ASSERT_TRUE(settings_dir(s.source));
  ASSERT_TRUE(app_info(s.source, "1"));
  ASSERT_TRUE(load_app_config(s.source));
  EXPECT_EQ(*s.located, 1);
}

// A plain file at the settings path makes folder creation fail with EEXIST, and each of the four
// commands reports that same text.
TEST(Settings, EveryCommandFailsAlikeWhenTheFolderCannotBeMade) {
  TestSettings s;
  std::filesystem::create_directories(s.app_data.parent_path());
  test::write_file(s.app_data, "a file in the way");
  const std::string exists = "EXISTS: create settings folder: File exists (os error 17)";
  EXPECT_EQ(coded_text(app_info(s.source, "1").error()), exists);
  EXPECT_EQ(coded_text(load_app_config(s.source).error()), exists);
  EXPECT_EQ(coded_text(save_app_config(s.source, "{}").error()), exists);
  EXPECT_EQ(coded_text(list_recovery(s.source).error()), exists);
  // A failed attempt is not remembered: once the way is clear, the folder is made.
  std::filesystem::remove(s.app_data);
  EXPECT_TRUE(app_info(s.source, "1"));

  // When the locator itself fails, its message is passed on under IO with no added context.
  RememberedFolder remembered;
  const auto unknown = test::unknown_settings(remembered);
  EXPECT_EQ(coded_text(app_info(unknown, "1").error()), "IO: unknown path");
  EXPECT_EQ(coded_text(save_app_config(unknown, "{}").error()), "IO: unknown path");
  EXPECT_EQ(coded_text(read_recovery(unknown, "draft.json").error()), "IO: unknown path");
}

// After the folder is deleted, app_info still succeeds with the same facts, and loading reports
// that nothing is saved. Neither call recreates the folder, and saving refuses with UNAVAILABLE.
TEST(Settings, FolderDeletedWhileRunning) {
  TestSettings s;
  auto before = app_info(s.source, "1.4.0");
  ASSERT_TRUE(before);
  ASSERT_TRUE(save_app_config(s.source, "{}"));
  std::filesystem::remove_all(s.app_data);

  auto after = app_info(s.source, "1.4.0");
  ASSERT_TRUE(after);
  EXPECT_EQ(nlohmann::ordered_json(*after), nlohmann::ordered_json(*before));
  auto loaded = load_app_config(s.source);
  ASSERT_TRUE(loaded);
  EXPECT_FALSE(loaded->has_value());
  EXPECT_EQ(coded_text(save_app_config(s.source, "{}").error()),
            "UNAVAILABLE: folder is not available: " + s.app_data.string());
  EXPECT_FALSE(std::filesystem::exists(s.app_data));

  // A recovery-folder operation makes the settings folder again.
  ASSERT_TRUE(list_recovery(s.source));
  // Once list_recovery has rebuilt the folder, saving works again.
  EXPECT_TRUE(save_app_config(s.source, "{}"));
}

// The accepted cases contain only ASCII letters, digits, "_", "-" and ".", never begin with a dot,
// and are at most 199 characters long. Names reserved on other systems, such as "NUL", pass.
// Length 200, separators, a colon, a space, non-ASCII bytes and a NUL are refused.
TEST(RecoveryName, Rule) {
  const std::string draft = "draft-0123456789abcdef.json";
  for (const std::string& name : {draft, std::string("a"), std::string("Mix_3-a.b."), std::string(199, 'x'),
                                  std::string("NUL"), std::string("CON.json")}) {
    EXPECT_TRUE(is_valid_recovery_name(name)) << name;
  }
  for (const std::string& name : {std::string(), std::string("."), std::string(".."), std::string(".hidden"),
                                  std::string(200, 'x'), std::string("a/b"), std::string("a\\b"), std::string("a:b"),
                                  std::string("a b"), std::string("caf\xC3\xA9"), std::string("a\0b", 3)}) {
    EXPECT_FALSE(is_valid_recovery_name(name)) << name;
  }
}

// The name is checked before the folder is located. An unlocatable source gives the same refusal,
// and no data folder appears under the temporary folder.
TEST(Recovery, RefusedNamesTouchNothing) {
  RememberedFolder remembered;
  const auto unknown = test::unknown_settings(remembered);
  TestSettings s;
  const std::string refused = "INVALID_PATH: invalid recovery file name";
  const SettingsSource* sources[] = {&s.source, &unknown};
  for (const SettingsSource* source : sources) {
    EXPECT_EQ(coded_text(write_recovery(*source, "../x", "{}").error()), refused);
    EXPECT_EQ(coded_text(read_recovery(*source, ".x.vptmp").error()), refused);
    EXPECT_EQ(coded_text(delete_recovery(*source, std::string(200, 'a')).error()), refused);
  }
  EXPECT_FALSE(std::filesystem::exists(s.dir / "data"));
}

// With nothing written yet, listing gives an empty list, reading a missing name gives an empty
// optional, and deleting a missing name succeeds.
TEST(Recovery, WriteReadDeleteList) {
  TestSettings s;
  const auto folder = s.app_data / "recovery";
  auto empty = list_recovery(s.source);
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());

  auto none = read_recovery(s.source, "draft-1.json");
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->has_value());
  EXPECT_TRUE(delete_recovery(s.source, "draft-1.json"));

  const std::string long_name(199, 'n');
  for (const std::string& name : {std::string("draft-1.json"), long_name}) {
    ASSERT_TRUE(write_recovery(s.source, name, "first"));
    // A second write replaces the first and returns the full path inside the recovery folder.
    auto path = write_recovery(s.source, name, "second");
    ASSERT_TRUE(path);
    EXPECT_EQ(*path, (folder / name).string());
    auto text = read_recovery(s.source, name);
    ASSERT_TRUE(text && text->has_value());
    EXPECT_EQ(**text, "second");
  }

  // Listed as they are: folders, hidden entries and leftovers of interrupted writes too.
  std::filesystem::create_directory(folder / "sub");
  test::write_file(folder / ".draft-1.json.77-123.vptmp", "x");
  // A name that is not valid UTF-8 is left out of the list, as the expected names show.
  test::write_file(folder / "bad-\xFF", "x");
  auto names = list_recovery(s.source);
  ASSERT_TRUE(names);
  // The listing order is not fixed, so the names are sorted before comparing.
  std::sort(names->begin(), names->end());
  EXPECT_EQ(*names, (std::vector<std::string>{".draft-1.json.77-123.vptmp", "draft-1.json", long_name, "sub"}));

  // A read-only file is deleted; a folder is refused and stays.
  std::filesystem::permissions(folder / "draft-1.json", std::filesystem::perms::owner_read);
  ASSERT_TRUE(delete_recovery(s.source, "draft-1.json"));
  EXPECT_FALSE(std::filesystem::exists(folder / "draft-1.json"));
  ASSERT_TRUE(delete_recovery(s.source, long_name));
  // Deleting a folder fails with PERMISSION and errno 13, and the folder stays.
  EXPECT_EQ(coded_text(delete_recovery(s.source, "sub").error()),
            "PERMISSION: delete recovery file: Permission denied (os error 13)");
  EXPECT_TRUE(std::filesystem::is_directory(folder / "sub"));

  // Latin-1 bytes are refused as invalid UTF-8. A folder fails with EISDIR, and a FIFO is refused
  // as not a regular file.
  test::write_file(folder / "latin1.json", "caf\xE9");
  EXPECT_EQ(coded_text(read_recovery(s.source, "latin1.json").error()),
            "IO: read recovery file: stream did not contain valid UTF-8");
  EXPECT_EQ(coded_text(read_recovery(s.source, "sub").error()), "IO: read recovery file: Is a directory (os error 21)");
  ASSERT_EQ(::mkfifo((folder / "pipe.json").c_str(), 0600), 0);
  EXPECT_EQ(coded_text(read_recovery(s.source, "pipe.json").error()), "IO: read recovery file: not a regular file");
}

// After recovery_dir has succeeded once, removing the whole data folder does not break later
// calls. Even reading a missing name builds the settings and recovery folders again.
TEST(Recovery, FolderRemovedIsMadeAgainByEveryOperation) {
  TestSettings s;
  ASSERT_TRUE(recovery_dir(s.source));
  std::filesystem::remove_all(s.app_data);
  ASSERT_TRUE(read_recovery(s.source, "x"));
  EXPECT_TRUE(std::filesystem::is_directory(s.app_data / "recovery"));
}

}  // namespace
}  // namespace vp::fsops
