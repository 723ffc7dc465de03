// The shell's facilities that need no window: paths, the application facts, and what the dialog facility
// reads from a call and answers.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <future>
#include <tuple>

#include "support/temp_dir.hpp"
#include "vp/shell/app_facility.hpp"
#include "vp/shell/dialog_args.hpp"
#include "vp/shell/headless.hpp"
#include "vp/shell/known_folders.hpp"
#include "vp/shell/path_facility.hpp"
#include "vp/shell/paths.hpp"

using namespace vp::shell;

namespace {

// Runs one command through a facility and blocks until its responder fires. The request name is
// "<facility>|<command>", the form the expected error texts quote. The promise is shared so the
// responder's copy keeps it alive after this frame returns.
Reply call_facility(Facility& facility, const AppHandle& app, std::string_view command, Json args) {
  auto promise = std::make_shared<std::promise<Reply>>();
  auto future = promise->get_future();
  facility.handle(app, command,
                  InvokeRequest{.name = std::string(facility.name()) + "|" + std::string(command),
                                .payload = std::move(args),
                                .headers = {},
                                .caller = HeadlessApp::main_caller(),
                                .responder = Responder([promise](Reply r) { promise->set_value(std::move(r)); })});
  return future.get();
}

// Folds both kinds of reply into one Json so tests can compare them with EXPECT_EQ. An error
// becomes the string "error: " plus its text.
Json value(const Reply& reply) {
  if (const auto* error = std::get_if<ErrorText>(&reply)) return Json("error: " + error->text);
  return std::get<Json>(reply);
}

// Builds a request with an empty responder, for the dialog readers that only parse arguments and
// never reply.
InvokeRequest request_of(std::string name, Json args) {
  return InvokeRequest{.name = std::move(name),
                       .payload = std::move(args),
                       .headers = {},
                       .caller = HeadlessApp::main_caller(),
                       .responder = {}};
}

// The configured identifier is the name every app folder in the path test ends with, e.g.
// "/xdg/data" + "/com.example.planner".
Context app_context() {
  Context context;
  context.config.product_name = "Velloran Planner";
  context.config.version = "1.4.0";
  context.config.identifier = "com.example.planner";
  return context;
}

}  // namespace

// normalize collapses "." and repeated slashes and keeps a trailing slash. It drops ".." at the
// root ("/a/../../b" to "/b") but keeps it in relative paths ("a/../../b" to "../b"). dirname and
// basename work on the raw text without normalizing ("a//b/./c/" gives dirname "a//b/.") and
// ignore a trailing slash. extname is empty when the only dot leads the name.
TEST(Paths, LexicalOperations) {
  struct Case {
    const char* path;
    const char* normalized;
    const char* dirname;
    const char* basename;
    const char* extname;
  };
  const Case cases[] = {
      {"", ".", ".", "", ""},
      {"/", "/", "/", "", ""},
      {"a", "a", ".", "a", ""},
      {"/a/b/c.tar.gz", "/a/b/c.tar.gz", "/a/b", "c.tar.gz", ".gz"},
      {"a//b/./c/", "a/b/c/", "a//b/.", "c", ""},
      {"/a/../../b", "/b", "/a/../..", "b", ""},
      {"a/../../b", "../b", "a/../..", "b", ""},
      {"a/..", ".", "a", "..", "."},
      {"./", "./", ".", ".", ""},
      {"/home/u/.profile", "/home/u/.profile", "/home/u", ".profile", ""},
      {"plan.", "plan.", ".", "plan.", "."},
      {"//x", "/x", "/", "x", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(paths::normalize(c.path), c.normalized) << c.path;
    EXPECT_EQ(paths::dirname(c.path), c.dirname) << c.path;
    EXPECT_EQ(paths::basename(c.path), c.basename) << c.path;
    EXPECT_EQ(paths::extname(c.path), c.extname) << c.path;
  }
  // A suffix is stripped only when something would remain, so "/a/.zip" keeps ".zip".
  EXPECT_EQ(paths::basename("/a/plan.zip", ".zip"), "plan");
  EXPECT_EQ(paths::basename("/a/.zip", ".zip"), ".zip");
  EXPECT_TRUE(paths::is_absolute("/x"));
  EXPECT_FALSE(paths::is_absolute("x/y"));
  EXPECT_FALSE(paths::is_absolute(""));

  // join skips empty pieces and normalizes the result, so "/data", "ws/", "../other", "plan.json"
  // gives "/data/other/plan.json". With nothing to join it answers ".".
  const std::vector<std::string> pieces{"/data", "", "ws/", "../other", "plan.json"};
  EXPECT_EQ(paths::join(pieces), "/data/other/plan.json");
  EXPECT_EQ(paths::join(std::vector<std::string>{}), ".");
  // resolve starts from the given base, restarts at any absolute piece and drops the trailing
  // slash, so {"a", "/root", "b", ".."} gives "/root".
  EXPECT_EQ(paths::resolve("/cwd", std::vector<std::string>{"a", "b/"}), "/cwd/a/b");
  EXPECT_EQ(paths::resolve("/cwd", std::vector<std::string>{"a", "/root", "b", ".."}), "/root");
  EXPECT_EQ(paths::resolve("/cwd", std::vector<std::string>{}), "/cwd");
}

TEST(PathFacility, AnswersPathsAndTheFoldersOfTheUser) {
  // GLib reads these once per process; this test is the only one here that asks for them.
  setenv("HOME", "/home/tester", 1);
  setenv("XDG_DATA_HOME", "/xdg/data", 1);
  setenv("XDG_CONFIG_HOME", "/xdg/config", 1);
  setenv("XDG_CACHE_HOME", "/xdg/cache", 1);
  // The app carries app_context's identifier, which each app folder below appends to its XDG base.
  auto app = HeadlessApp::create(app_context());
  // The folder lookup is passed in, here paths::known_folder.
  auto facility = make_path_facility(paths::known_folder);
  auto run = [&](std::string_view command, const Json& args) {
    return value(call_facility(*facility, app, command, args));
  };

  EXPECT_EQ(run("join", {{"paths", {"/a", "b", "../c"}}}), Json("/a/c"));
  EXPECT_EQ(run("normalize", {{"path", "/a/./b/"}}), Json("/a/b/"));
  EXPECT_EQ(run("dirname", {{"path", "/a/b"}}), Json("/a"));
  EXPECT_EQ(run("basename", {{"path", "/a/b.zip"}, {"ext", ".zip"}}), Json("b"));
  EXPECT_EQ(run("extname", {{"path", "/a/b.zip"}}), Json(".zip"));
  EXPECT_EQ(run("is_absolute", {{"path", "a"}}), Json(false));
  // The base for a relative piece comes from outside the call, so only that the answer is absolute
  // is checked.
  EXPECT_TRUE(run("resolve", {{"paths", {"x"}}}).get<std::string>().starts_with("/"));

  // appData and appLocalData name the same folder, appLog adds "logs" under it, and config and
  // cache use their own XDG bases.
  const std::pair<const char*, const char*> folders[] = {
      {"home", "/home/tester"},
      {"data", "/xdg/data"},
      {"appData", "/xdg/data/com.example.planner"},
      {"appLocalData", "/xdg/data/com.example.planner"},
      {"appLog", "/xdg/data/com.example.planner/logs"},
      {"appConfig", "/xdg/config/com.example.planner"},
      {"appCache", "/xdg/cache/com.example.planner"},
  };
  for (const auto& [name, folder] : folders) {
    EXPECT_EQ(run("resolve_directory", {{"directory", name}}), Json(folder)) << name;
  }
  // A "path" argument is joined under the folder and normalized, so "recovery/../drafts" ends in
  // "/drafts".
  EXPECT_EQ(run("resolve_directory", {{"directory", "appData"}, {"path", "recovery/../drafts"}}),
            Json("/xdg/data/com.example.planner/drafts"));
  // Refusals quote the argument and the full "path|command" name. Type errors read "invalid type:
  // X, expected Y".
  EXPECT_EQ(run("resolve_directory", {{"directory", "nowhere"}}),
            Json("error: invalid args `directory` for command `path|resolve_directory`: unknown folder nowhere"));
  EXPECT_EQ(run("join", {{"paths", {"a", 1}}}),
            Json("error: invalid args `paths` for command `path|join`: invalid type: integer, expected a string"));
}

TEST(AppFacility, AnswersTheConfiguredFactsAndWhatADesktopShellIs) {
  Context context = app_context();
  context.config.version = "0.9.0";  // the program's version, not the shell's
  auto app = HeadlessApp::create(std::move(context));
  auto facility = make_app_facility();
  const Json listener = {{"event", "back-button"}, {"handler", 7}};
  // Each case is a command, its arguments and the expected value. shell_version is compared with
  // the build-time VP_PROJECT_VERSION, not the configured version. The listener commands answer
  // null. A missing key or a string handler is refused, and an unknown command answers "not
  // found".
  const std::tuple<const char*, Json, Json> cases[] = {
      {"name", Json::object(), Json("Velloran Planner")},
      {"version", Json::object(), Json("0.9.0")},
      {"identifier", Json::object(), Json("com.example.planner")},
      {"shell_version", Json::object(), Json(VP_PROJECT_VERSION)},
      {"supports_multiple_windows", Json::object(), Json(true)},
      {"bundle_type", Json::object(), Json(nullptr)},
      {"register_listener", listener, Json(nullptr)},
      {"remove_listener", listener, Json(nullptr)},
      {"register_listener",
       {{"handler", 7}},
       Json("error: invalid args `event` for command `app|register_listener`: command app|register_listener "
            "missing required key event")},
      {"remove_listener",
       {{"event", "back-button"}, {"handler", "7"}},
       Json("error: invalid args `handler` for command `app|remove_listener`: invalid type: string, "
            "expected i64")},
      {"no_such", Json::object(), Json("error: Command app|no_such not found")},
  };
  for (const auto& [command, args, answer] : cases) {
    EXPECT_EQ(value(call_facility(*facility, app, command, args)), answer) << command << " " << args;
  }
}

// With no title the given fallback is used. The kind defaults to info and the buttons to OK alone.
TEST(DialogArgs, ReadsMessageBoxes) {
  auto plain = dialog::read_message(request_of("dialog|message", {{"message", "Saved."}}), "Velloran Planner");
  ASSERT_TRUE(plain.has_value());
  EXPECT_EQ(plain->title, "Velloran Planner");
  EXPECT_EQ(plain->text, "Saved.");
  EXPECT_EQ(plain->kind, MessageKind::info);
  EXPECT_FALSE(plain->ok_cancel);

  auto asking = dialog::read_message(
      request_of("dialog|message",
                 {{"title", "Delete"}, {"message", "Sure?"}, {"kind", "warning"}, {"buttons", "okCancel"}}),
      "x");
  ASSERT_TRUE(asking.has_value());
  EXPECT_EQ(asking->title, "Delete");
  EXPECT_EQ(asking->kind, MessageKind::warning);
  EXPECT_TRUE(asking->ok_cancel);

  // Only info, warning and error are valid kinds, and only ok and okCancel are valid buttons. A
  // missing message is refused with the missing-key form.
  const std::pair<Json, std::string> refused[] = {
      {Json::object(),
       "invalid args `message` for command `dialog|message`: command dialog|message missing required key message"},
      {{{"message", "m"}, {"kind", "question"}},
       "invalid args `kind` for command `dialog|message`: expected \"info\", \"warning\" or \"error\""},
      {{{"message", "m"}, {"buttons", "yesNo"}},
       "invalid args `buttons` for command `dialog|message`: expected \"ok\" or \"okCancel\""},
  };
  for (const auto& [args, text] : refused) {
    auto box = dialog::read_message(request_of("dialog|message", args), "x");
    ASSERT_FALSE(box.has_value()) << args.dump();
    EXPECT_EQ(box.error(), text);
  }
  // The boolean choice maps to "Ok" or "Cancel".
  EXPECT_EQ(dialog::message_answer(true), Json("Ok"));
  EXPECT_EQ(dialog::message_answer(false), Json("Cancel"));
}

// Absent booleans read as false and absent filters as an empty list.
TEST(DialogArgs, ReadsPickersAsThePageCallsThem) {
  auto folder =
      dialog::read_open(request_of("dialog|open", {{"title", "Choose"}, {"directory", true}, {"multiple", false}}));
  ASSERT_TRUE(folder.has_value());
  EXPECT_EQ(folder->title, "Choose");
  EXPECT_TRUE(folder->directory);
  EXPECT_FALSE(folder->multiple);
  EXPECT_TRUE(folder->filters.empty());

  auto file = dialog::read_open(
      request_of("dialog|open", {{"title", "Installer"},
                                 {"multiple", true},
                                 {"defaultPath", "/tmp"},
                                 {"filters", {{{"name", "Velloran Planner installer"}, {"extensions", {"exe"}}}}}}));
  ASSERT_TRUE(file.has_value());
  EXPECT_FALSE(file->directory);
  EXPECT_TRUE(file->multiple);
  EXPECT_EQ(file->default_path, "/tmp");
  ASSERT_EQ(file->filters.size(), 1u);
  EXPECT_EQ(file->filters[0].name, "Velloran Planner installer");
  EXPECT_EQ(file->filters[0].extensions, std::vector<std::string>{"exe"});

  // A null filters value reads as no filters. A missing title stays unset rather than becoming
  // empty.
  auto save = dialog::read_save(request_of("dialog|save", {{"defaultPath", "plan.zip"}, {"filters", nullptr}}));
  ASSERT_TRUE(save.has_value());
  EXPECT_FALSE(save->title.has_value());
  EXPECT_EQ(save->default_path, "plan.zip");

  // Filters must be an array of objects, each with string extensions. A plain string, a missing
  // extensions key or a number extension is each refused under the `filters` prefix.
  const Json bad_filters[] = {Json("exe"), Json::array({Json{{"name", "x"}}}),
                              Json::array({Json{{"name", "x"}, {"extensions", {1}}}})};
  for (const auto& filters : bad_filters) {
    auto refused = dialog::read_save(request_of("dialog|save", {{"filters", filters}}));
    ASSERT_FALSE(refused.has_value()) << filters.dump();
    EXPECT_TRUE(refused.error().starts_with("invalid args `filters` for command `dialog|save`: ")) << refused.error();
  }
  // A non-boolean value is not coerced: the string "yes" is refused.
  auto not_bool = dialog::read_open(request_of("dialog|open", {{"directory", "yes"}}));
  ASSERT_FALSE(not_bool.has_value());
  EXPECT_EQ(not_bool.error(),
            "invalid args `directory` for command `dialog|open`: invalid type: string, expected a boolean");
}

// An existing folder is kept as given, trailing slash included. An existing file, or a
// not-yet-existing file in an existing folder, gives its folder. A missing parent, a path through
// a file, a relative path or an empty one falls back to home.
TEST(DialogArgs, PickersStartInTheNamedFolderOrTheFileOnesElseTheHomeFolder) {
  vp::test::TempDir dir;
  std::filesystem::create_directories(dir / "Plans");
  vp::test::write_file(dir / "Plans" / "setup.exe", "");
  const std::string home = "/home/ana";
  const std::pair<std::string, std::string> cases[] = {
      {"", home},
      {dir.str() + "/Plans", dir.str() + "/Plans"},
      {dir.str() + "/Plans/", dir.str() + "/Plans/"},
      {dir.str() + "/Plans/setup.exe", dir.str() + "/Plans"},
      {dir.str() + "/Plans/plan.zip", dir.str() + "/Plans"},  // a file to save
      {dir.str() + "/Gone/Plans", home},
      {dir.str() + "/Plans/setup.exe/x", home},
      {"plan.zip", home},
      {"Plans", home},
  };
  for (const auto& [path, start] : cases) EXPECT_EQ(dialog::start_folder(path, home), start) << path;
}

// Each letter becomes a bracket holding both of its cases, so glob matching ignores case. Digits
// and dots stay as they are, a leading dot is dropped and "*." is put in front. "*" alone stays
// "*", while a star inside an extension becomes the literal "[*]".
TEST(DialogArgs, PatternsMatchExtensionsInAnyCaseAndAnswersFollowTheChoice) {
  EXPECT_EQ(dialog::extension_pattern("exe"), "*.[eE][xX][eE]");
  EXPECT_EQ(dialog::extension_pattern(".png"), "*.[pP][nN][gG]");
  EXPECT_EQ(dialog::extension_pattern("tar.gz"), "*.[tT][aA][rR].[gG][zZ]");
  EXPECT_EQ(dialog::extension_pattern("mp3"), "*.[mM][pP]3");
  EXPECT_EQ(dialog::extension_pattern("*"), "*");
  EXPECT_EQ(dialog::extension_pattern("a*"), "*.[aA][*]");

  // Choosing nothing answers null either way. A single-choice picker answers a string, and a
  // multiple one always answers an array, even of one path.
  EXPECT_EQ(value(dialog::open_answer({}, false)), Json(nullptr));
  EXPECT_EQ(value(dialog::open_answer({}, true)), Json(nullptr));
  EXPECT_EQ(value(dialog::open_answer({"/a"}, false)), Json("/a"));
  EXPECT_EQ(value(dialog::open_answer({"/a", "/b"}, true)), Json::array({"/a", "/b"}));
  EXPECT_EQ(value(dialog::open_answer({"/a"}, true)), Json::array({"/a"}));
  // A name from a file system that is not UTF-8 could not be written into the answer.
  EXPECT_EQ(value(dialog::open_answer({"/a", "/caf\xe9"}, true)),
            Json("error: the chosen path is not valid UTF-8: /caf\xef\xbf\xbd"));
}
