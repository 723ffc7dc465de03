// The update facility against a loopback HTTPS server with keys made at test time: what the page sees
// of check, download, install and resource close.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <numeric>

#include "support/calls.hpp"
#include "support/fake_app.hpp"
#include "support/temp_dir.hpp"
#include "tools.hpp"
#include "vp/update/facility.hpp"
#include "vp/update/resources.hpp"

namespace vp::update {
namespace {

using shell::Json;
using test::call_facility;
using test::error_of;
using test::json_of;

// Runs the update facility's page commands (check, download, download_and_install, install and
// resource close) against an HTTPS server on the loopback interface. The server serves files from
// a temporary folder, and the suite creates its signing keys and TLS files once. Each test
// publishes a package and a manifest that offers it under www_, then builds a fake app whose
// updater context names that manifest and a public key. It then calls the facility and checks the
// replies, the emitted events and the program file on disk. A check must come first, because it
// hands out the resource id that download and install take. The package is a shell script that
// writes a marker file named by VP_PROBE_MARKER, and the restart test reads that marker.
constexpr const char* kPackage = "#!/bin/sh\necho \"new program ran\" > \"$VP_PROBE_MARKER\"\n";

class UpdateFacility : public ::testing::Test {
 protected:
  // The servers, keys and TLS files are built once for the whole suite and kept in static pointers
  // that every test shares. VP_UPDATE_CA_FILE names the generated certificate so that HTTPS
  // fetches can verify the loopback server. The other three variables are cleared so that values
  // from the surrounding environment do not reach these tests. The environment is process-wide, so
  // these settings hold for every test in the executable.
  static void SetUpTestSuite() {
    dir_ = new test::TempDir();
    www_ = dir_->path() / "www";
    std::filesystem::create_directories(www_);
    key_ = new test::SigningKey(dir_->path() / "key");
    other_ = new test::SigningKey(dir_->path() / "other");
    tls_ = new test::TlsFiles(test::TlsFiles::make(dir_->path() / "tls"));
    // server_ serves the folder over HTTPS; plain_ serves the same folder over plain HTTP and is
    // used only as the target of a redirect.
    server_ = new test::LoopbackServer(www_, *tls_);
    plain_ = new test::LoopbackServer(www_);
    ::setenv("VP_UPDATE_CA_FILE", tls_->cert.c_str(), 1);
    ::unsetenv("VP_UPDATE_ENDPOINT");
    ::unsetenv("VP_UPDATE_PUBKEY");
    ::unsetenv("VP_UPDATE_ALLOW_HTTP");
  }
  // The servers are stopped before the TLS files and the temporary folder they use are deleted,
  // and dir_ goes last because everything else lives inside it.
  static void TearDownTestSuite() {
    delete plain_;
    delete server_;
    delete tls_;
    delete other_;
    delete key_;
    delete dir_;
  }

  // Publishes a package and a manifest that offers it; answers the manifest's address.
  static std::string publish(const std::string& name, const std::string& version, const std::string& package,
                             const std::string& comment, const test::SigningKey& key,
                             const std::string& download = "files") {
    // The package is written before it is signed because the signature is computed over the file
    // on disk; rewriting the file afterwards, as the tampered case does, leaves a signature that
    // no longer matches it.
    test::write_file(www_ / (name + ".bin"), package);
    const std::string signature = key.sign(www_ / (name + ".bin"), comment);
    // The package address uses the `download` route, so "chunked" or "truncated" change only how
    // the server delivers the same package bytes; the manifest itself is always answered from
    // /files.
    Json manifest = {
        {"version", version},
        {"notes", "Fixes for " + name},
        {"pub_date", "2026-03-01T10:00:00Z"},
        {"platforms",
         {{"linux-x86_64", {{"url", server_->url("/" + download + "/" + name + ".bin")}, {"signature", signature}}}}}};
    test::write_file(www_ / (name + ".json"), manifest.dump());
    return server_->url("/files/" + name + ".json");
  }

  // The trusted comment binds a signature to a version and a platform; passing a version other
  // than the offered one produces a package signed for another release.
  static std::string comment_for(const std::string& version) {
    return "timestamp:1772359200 version:" + version + " platform:linux-x86_64";
  }

  // A program file to be replaced, with the given content and mode 0755.
  std::filesystem::path program(const std::string& content = "old program") {
    // Each call rewrites the file, so calling program() again inside a loop resets it to "old
    // program" before the next case.
    auto path = local_.path() / "bin" / "velloran-planner";
    std::filesystem::create_directories(path.parent_path());
    test::write_file(path, content);
    ::chmod(path.c_str(), 0755);
    return path;
  }

  std::shared_ptr<test::FakeApp> app_for(const std::string& endpoint, const std::string& pubkey = key_->setting()) {
    return test::FakeApp::create(test::updater_context(endpoint, pubkey));
  }

  static inline test::TempDir* dir_ = nullptr;
  static inline std::filesystem::path www_;
  static inline test::SigningKey* key_ = nullptr;
  static inline test::SigningKey* other_ = nullptr;
  static inline test::TlsFiles* tls_ = nullptr;
  static inline test::LoopbackServer* server_ = nullptr;
  static inline test::LoopbackServer* plain_ = nullptr;
  // local_ and resources_ are fresh for every test, because gtest constructs the fixture anew per
  // test; all facilities made within one test share the same resources_.
  test::TempDir local_;
  std::shared_ptr<Resources> resources_ = std::make_shared<Resources>();
};

// The current version is 1.4.0, as currentVersion asserts. 1.3.9 and the equal 1.4.0 are not
// offered, and neither is 1.4.0-rc.1. 1.4.1 is offered, and so is 2.0.0-beta.1, whose leading
// number is higher. Not offering anything is a null answer without an error.
TEST_F(UpdateFacility, CheckOffersOnlyNewerVersions) {
  const std::pair<std::string, bool> cases[] = {
      {"1.3.9", false}, {"1.4.0", false}, {"1.4.1", true}, {"2.0.0-beta.1", true}, {"1.4.0-rc.1", false}};
  for (const auto& [version, offered] : cases) {
    // A distinct name per case gives each version its own package and manifest files, so one case
    // cannot read another's manifest.
    const std::string name = "check-" + version;
    auto app = app_for(publish(name, version, kPackage, comment_for(version), *key_));
    auto facility = make_update_facility(resources_, program());
    auto reply = call_facility(*facility, app, "update|check", Json::object());
    ASSERT_EQ(error_of(reply), "") << version;
    const Json answer = json_of(reply);
    if (!offered) {
      EXPECT_TRUE(answer.is_null()) << version << ": " << answer.dump();
      continue;
    }
    ASSERT_TRUE(answer.is_object()) << version;
    // rid is the resource id that later download and install calls pass back.
    EXPECT_TRUE(answer["rid"].is_number_unsigned());
    EXPECT_EQ(answer["version"], version);
    EXPECT_EQ(answer["currentVersion"], "1.4.0");
    EXPECT_EQ(answer["notes"], "Fixes for " + name);
    EXPECT_EQ(answer["pubDate"], "2026-03-01T10:00:00Z");
  }
}

// The 300000-byte package starts with the script and is filled with 'x'. It must give at least one
// progress event between "started" and "finished", which is what the size-3 check demands.
TEST_F(UpdateFacility, DownloadReportsStartAndChunksThatAddUpThenInstallReplacesTheProgram) {
  std::string package(300'000, 'x');
  package.replace(0, std::string(kPackage).size(), kPackage);
  // The "files" route announces the length, so contentLength is 300000; the "chunked" route does
  // not, so contentLength must be null.
  for (const std::string download : {"files", "chunked"}) {
    auto app = app_for(publish("full-" + download, "1.4.1", package, comment_for("1.4.1"), *key_, download));
    const auto file = program();
    auto facility = make_update_facility(resources_, file);
    const Json found = json_of(call_facility(*facility, app, "update|check", Json::object()));
    ASSERT_TRUE(found.is_object());

    auto downloaded = call_facility(*facility, app, "update|download", {{"rid", found["rid"]}, {"event", "dl-1"}});
    ASSERT_EQ(error_of(downloaded), "");
    EXPECT_TRUE(json_of(downloaded).is_null());
    // The expected sequence is "started" first, "finished" last, and only "progress" events in
    // between, whose chunkLength values add up to the package size.
    const auto events = app->emitted("dl-1");
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events.front().payload["kind"], "started");
    if (download == "files") {
      EXPECT_EQ(events.front().payload["contentLength"], package.size());
    } else {
      EXPECT_TRUE(events.front().payload["contentLength"].is_null());
    }
    EXPECT_EQ(events.back().payload, (Json{{"kind", "finished"}}));
    std::uint64_t sum = 0;
    for (std::size_t i = 1; i + 1 < events.size(); ++i) {
      EXPECT_EQ(events[i].payload["kind"], "progress");
      sum += events[i].payload["chunkLength"].get<std::uint64_t>();
    }
    EXPECT_EQ(sum, package.size()) << download;
    // A download alone must leave the program file as it was.
    EXPECT_EQ(test::read_file(file), "old program") << "nothing is installed by a download";

    auto installed = call_facility(*facility, app, "update|install", {{"rid", found["rid"]}});
    ASSERT_EQ(error_of(installed), "");
    // Install writes the package bytes, keeps the old file's 0755 mode and leaves no temporary
    // file: the folder still holds only the program's name.
    EXPECT_EQ(test::read_file(file), package);
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    EXPECT_EQ(test::names_in(file.parent_path()), std::vector<std::string>{"velloran-planner"});
  }
}

// error is a prefix expected from download_and_install. A non-empty check_error means the check
// itself must fail with that prefix, and the download step is skipped.
TEST_F(UpdateFacility, BadPackagesAndManifestsEndWithATextAndInstallNothing) {
  struct Case {
    std::string name;
    std::function<std::string()> endpoint;  // publishes and answers the manifest address
    std::string error;                      // a prefix; "" when the check itself fails
    std::string check_error;
  };
  std::string bad_json = server_->url("/files/bad.json");
  test::write_file(www_ / "bad.json", "{\"version\": ");
  test::write_file(www_ / "noplatform.json",
                   R"({"version":"1.5.0","platforms":{"windows-x86_64":{"url":"x","signature":"y"}}})");
  // 2 << 20 is 2097152 'n' characters of notes, which is more than the 1048576-byte limit named in
  // the expected error.
  std::string huge = R"({"version":"1.5.0","notes":")" + std::string(2 << 20, 'n') + "\"}";
  test::write_file(www_ / "huge.json", huge);
  // The "truncated" route delivers half of its file (25000 of 50000 bytes, per the expected text).
  // "other key" signs with other_ while the app trusts key_. "other platform" signs for
  // windows-x86_64. "too large" and "not JSON" fail at the check, before any package is fetched.
  const Case cases[] = {
      {"tampered",
       [] {
         auto url = publish("tampered", "1.4.1", "good bytes", comment_for("1.4.1"), *key_);
         // The file is replaced after signing, so the manifest and its signature still agree with
         // each other but not with the bytes served.
         test::write_file(www_ / "tampered.bin", "evil bytes");
         return url;
       },
       "the update package does not match its signature", ""},
      {"other key", [] { return publish("otherkey", "1.4.1", "bytes", comment_for("1.4.1"), *other_); },
       "the update package is signed with another key", ""},
      {"replayed old package",
       [] {
         // Signed for 1.4.0 but offered as 1.4.1, so the signature's binding does not match the
         // offered version.
         auto url = publish("replay", "1.4.1", "old release", comment_for("1.4.0"), *key_);
         return url;
       },
       "the update package is not signed for version 1.4.1 on linux-x86_64", ""},
      {"other platform",
       [] { return publish("platform", "1.4.1", "bytes", "version:1.4.1 platform:windows-x86_64", *key_); },
       "the update package is not signed for version 1.4.1 on linux-x86_64", ""},
      {"truncated",
       [] { return publish("cut", "1.4.1", std::string(50'000, 'c'), comment_for("1.4.1"), *key_, "truncated"); },
       "the update package is incomplete: received 25000 of 50000 bytes", ""},
      {"malformed signature",
       [] {
         auto url = publish("malformed", "1.4.1", "bytes", comment_for("1.4.1"), *key_);
         // The published manifest is re-read and its signature replaced by text whose second line
         // is not a signature; only the common "malformed" prefix is asserted.
         Json manifest = Json::parse(test::read_file(www_ / "malformed.json"));
         manifest["platforms"]["linux-x86_64"]["signature"] = "untrusted comment: x\nnot a signature\n";
         test::write_file(www_ / "malformed.json", manifest.dump());
         return url;
       },
       "the update signature is malformed: ", ""},
      {"not JSON", [&] { return bad_json; }, "", "the update manifest is not valid JSON"},
      {"no platform", [] { return server_->url("/files/noplatform.json"); }, "",
       "the update manifest has no package for linux-x86_64"},
      {"too large", [] { return server_->url("/files/huge.json"); }, "",
       "the update manifest is larger than 1048576 bytes"},
      {"redirect to plain HTTP", [] { return server_->url("/redirect?to=" + plain_->url("/files/bad.json")); }, "",
       "the update server redirected the update manifest to an address that is not HTTPS: "},
  };
  for (const auto& c : cases) {
    // The endpoint lambda runs here, so each case publishes its files only when it runs.
    auto app = app_for(c.endpoint());
    const auto file = program();
    auto facility = make_update_facility(resources_, file);
    auto checked = call_facility(*facility, app, "update|check", Json::object());
    if (!c.check_error.empty()) {
      EXPECT_TRUE(error_of(checked).starts_with(c.check_error)) << c.name << ": " << error_of(checked);
      continue;
    }
    const Json found = json_of(checked);
    ASSERT_TRUE(found.is_object()) << c.name << ": " << error_of(checked);
    auto result = call_facility(*facility, app, "update|download_and_install", {{"rid", found["rid"]}, {"event", "e"}});
    EXPECT_TRUE(error_of(result).starts_with(c.error)) << c.name << ": " << error_of(result);
    // After a failed download_and_install, install reports that nothing was downloaded, so a
    // failed attempt keeps no package for a later install.
    auto install = call_facility(*facility, app, "update|install", {{"rid", found["rid"]}});
    EXPECT_EQ(error_of(install), "the update has not been downloaded") << c.name;
    EXPECT_EQ(test::read_file(file), "old program") << c.name;
    EXPECT_EQ(test::names_in(file.parent_path()), std::vector<std::string>{"velloran-planner"}) << c.name;
  }
}

TEST_F(UpdateFacility, FailedInstallChangesNothingAndKeepsThePackage) {
  auto app = app_for(publish("retry", "1.4.1", "new", comment_for("1.4.1"), *key_));
  const auto file = program();
  // The check goes through a temporary facility; its resource lives in the shared resources_, so
  // the facility made next can still download it by rid.
  const Json found =
      json_of(call_facility(*make_update_facility(resources_, file), app, "update|check", Json::object()));
  ASSERT_TRUE(found.is_object());
  const Json rid = {{"rid", found["rid"]}};
  auto facility = make_update_facility(resources_, file);
  ASSERT_EQ(error_of(call_facility(*facility, app, "update|download", {{"rid", found["rid"]}, {"event", "e"}})), "");

  // This program path does not exist, so install fails when reading the program file's permissions
  // (os error 2), before anything is written.
  auto missing = make_update_facility(resources_, local_.path() / "gone" / "velloran-planner");
  EXPECT_EQ(
      error_of(call_facility(*missing, app, "update|install", rid)),
      "could not install the update: read the program file's permissions: No such file or directory (os error 2)");

  // The rename is the last step: when it fails, the new file is removed again.
  const auto folder = local_.path() / "blocked";
  // The program path is a non-empty directory, so the final replace fails with "Is a directory"
  // (os error 21).
  std::filesystem::create_directories(folder / "velloran-planner" / "inside");
  auto blocked = make_update_facility(resources_, folder / "velloran-planner");
  EXPECT_EQ(error_of(call_facility(*blocked, app, "update|install", rid)),
            "could not install the update: replace the program file: Is a directory (os error 21)");
  // The folder holds only the directory afterwards, so the new file written before the rename was
  // removed.
  EXPECT_EQ(test::names_in(folder), std::vector<std::string>{"velloran-planner"});
  EXPECT_EQ(test::read_file(file), "old program");

  // After two failed installs, the downloaded package is still held under the same rid, so
  // installing to the real file succeeds without downloading again.
  EXPECT_EQ(error_of(call_facility(*facility, app, "update|install", rid)), "");
  EXPECT_EQ(test::read_file(file), "new");
}

TEST_F(UpdateFacility, ResourceCloseDropsTheUpdateAndArgumentsAreChecked) {
  auto app = app_for(publish("close", "1.4.1", "bytes", comment_for("1.4.1"), *key_));
  auto facility = make_update_facility(resources_, program());
  auto resource = make_resource_facility(resources_);
  const Json found = json_of(call_facility(*facility, app, "update|check", Json::object()));
  ASSERT_TRUE(found.is_object());
  const auto rid = found["rid"].get<std::uint32_t>();

  // Closing answers null. A second close of the same id is an error, and so is a download by that
  // id, because the update is gone from the table both facilities share.
  EXPECT_TRUE(json_of(call_facility(*resource, app, "resource|close", {{"rid", rid}})).is_null());
  EXPECT_EQ(error_of(call_facility(*resource, app, "resource|close", {{"rid", rid}})),
            "there is no resource with id " + std::to_string(rid));
  EXPECT_EQ(error_of(call_facility(*facility, app, "update|download", {{"rid", rid}, {"event", "e"}})),
            "there is no update with resource id " + std::to_string(rid));

  // Argument errors name the argument and the command: a missing event, a rid that is not a
  // number, and a missing rid.
  EXPECT_EQ(error_of(call_facility(*facility, app, "update|download", {{"rid", rid}})),
            "invalid args `event` for command `update|download`: command update|download missing required key event");
  EXPECT_EQ(error_of(call_facility(*facility, app, "update|install", {{"rid", "one"}})),
            "invalid args `rid` for command `update|install`: expected a resource id");
  EXPECT_EQ(error_of(call_facility(*facility, app, "update|install", Json::object())),
            "invalid args `rid` for command `update|install`: command update|install missing required key rid");
}

// The probe executable, whose path VP_UPDATE_PROBE gives, is copied into a folder of its own and
// run through the shell with the endpoint, key and marker in its environment. It checks, installs
// over its own file and then runs its own path again. A marker with the script's text proves that
// the new file ran.
TEST_F(UpdateFacility, InstallReplacesTheRunningProgramAndTheRestartRunsTheNewFile) {
  const std::string endpoint = publish("probe", "1.4.1", kPackage, comment_for("1.4.1"), *key_);
  const auto app_dir = local_.path() / "app";
  std::filesystem::create_directories(app_dir);
  const auto copy = app_dir / "velloran-planner";
  std::filesystem::copy_file(VP_UPDATE_PROBE, copy);
  ::chmod(copy.c_str(), 0755);
  const auto marker = local_.path() / "marker";

  const std::string command = "VP_UPDATE_ENDPOINT=" + test::quoted(endpoint) +
                              " VP_UPDATE_PUBKEY=" + test::quoted(key_->setting()) +
                              " VP_PROBE_MARKER=" + test::quoted(marker.string()) + " " + test::quoted(copy.string());
  // The probe returns 10 to 13 on its own failures. After a successful execv the exit status is
  // the script's.
  ASSERT_TRUE(test::sh(command));
  EXPECT_EQ(test::read_file(marker), "new program ran\n");
  EXPECT_EQ(test::read_file(copy), kPackage);
  // Only the program name remains in the folder, so no temporary file survives the install.
  EXPECT_EQ(test::names_in(app_dir), std::vector<std::string>{"velloran-planner"});
}

}  // namespace
}  // namespace vp::update
