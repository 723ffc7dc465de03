// The update pieces that need no network: notification text, installer names, versions, manifests,
// minisign signatures (keys made by the minisign tool at test time) and replacing the program file.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>

#include <fstream>

#include "support/temp_dir.hpp"
#include "support/unprivileged.hpp"
#include "tools.hpp"
#include "vp/update/installer_handover.hpp"
#include "vp/update/manifest.hpp"
#include "vp/update/minisign.hpp"
#include "vp/update/replace_program.hpp"
#include "vp/update/resources.hpp"
#include "vp/update/toast.hpp"
#include "vp/update/version.hpp"

namespace vp::update {
namespace {

// Tests the update parts that need no server. These are the notification text and its reading
// back, which installer file names are accepted, the page's version rule and the choice of a
// release from a manifest. They also cover minisign signature checks with keys made at test time,
// the resource table and the replacement of the program file. Each test calls one function
// directly and compares its answer or its error text word for word, so the wording of every error
// is part of what is tested. The Minisign fixture holds two keys for the suite, and
// ReplaceExecutable builds a fresh program folder per test. Its two tests run the replacement in a
// child process, as the "nobody" account or inside a mount namespace of its own.
TEST(UpdateToast, TextIsOpeningTitleMiddleBodyClosing) {
  const std::string opening =
      "<toast activationType=\"foreground\" launch=\"open-updates\" duration=\"long\"><visual>"
      "<binding template=\"ToastGeneric\"><text>";
  // The fixed opening is pinned at 120 characters, so any change to it shows up here as well as in
  // the expected texts below.
  ASSERT_EQ(opening.size(), 120u);
  // Only the body's ">" is escaped, as "&gt;".
  EXPECT_EQ(update_toast_text("Velloran Planner 1.4.1 is available", "Click to open Settings > Updates."),
            opening +
                "Velloran Planner 1.4.1 is available</text><text>Click to open Settings &gt; Updates."
                "</text></binding></visual></toast>");
  EXPECT_EQ(update_toast_text("", ""), opening + "</text><text></text></binding></visual></toast>");
}

TEST(UpdateToast, DocumentReadsBackTheTextsOrIsRefused) {
  // A title with markup characters and an already escaped "&amp;" reads back exactly, so loading
  // undoes exactly one level of escaping.
  const std::string title = "A & <B> \"C\" 'D' &amp;";
  auto texts = load_update_toast(update_toast_text(title, "line one\nline two"));
  ASSERT_TRUE(texts) << texts.error();
  EXPECT_EQ(texts->title, title);
  EXPECT_EQ(texts->body, "line one\nline two");

  auto empty = load_update_toast(update_toast_text("", ""));
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->title, "");
  EXPECT_EQ(empty->body, "");

  // A 0x01 control character in the title, a NUL byte in the body, or an unclosed document is
  // refused.
  EXPECT_FALSE(load_update_toast(update_toast_text("bell\x01", "body")));
  EXPECT_FALSE(load_update_toast(update_toast_text("title", std::string("nul\0", 4))));
  EXPECT_FALSE(load_update_toast("<toast><visual>"));
}

// Only the final path component counts: a matching folder name does not help, and a trailing
// slash, an empty path or "/" is refused. ASCII letters match in either case, but "É" is not taken
// as "E". A well-formed non-ASCII letter may appear inside the name. Invalid UTF-8, such as a lone
// 0xFF byte, an overlong "/" or a surrogate, is refused.
TEST(InstallerName, FinalComponentWithOnlyAsciiLettersLowered) {
  const std::pair<std::string, bool> cases[] = {
      {"/home/u/Downloads/Velloran Planner_1.4.1_x64-setup.exe", true},
      {"/home/u/Downloads/velloran-planner_1.4.1_x64-setup.exe", true},
      {"/home/u/Downloads/VELLORAN PLANNER_1.4.1_X64-SETUP.EXE", true},
      {"velloran-setup.exe", true},
      {"/velloran-dir/other-setup.exe", false},
      {"/tmp/my velloran-setup.exe", false},
      {"/tmp/velloran-planner.exe", false},
      {"/tmp/velloran_setup.exe", false},
      {"/tmp/velloran-setup.exe/", false},
      {"/tmp/velloran-setup.exe.part", false},
      {"/tmp/VELLORAN-SETUP.\xC3\x89XE", false},  // É is not one of A-Z
      {"/tmp/velloran-\xC3\xA9-setup.exe", true},
      {"/tmp/velloran-\xFF-setup.exe", false},          // not text
      {"/tmp/velloran-\xC0\xAF-setup.exe", false},      // an overlong "/"
      {"/tmp/velloran-\xED\xA0\x80-setup.exe", false},  // a surrogate
      {"", false},
      {"/", false},
  };
  for (const auto& [path, allowed] : cases) EXPECT_EQ(installer_name_allowed(path), allowed) << path;
}

// a is the offered version and b the current one; newer is what page_counts_newer(a, b) must
// answer.
struct VersionCase {
  const char* a;
  const char* b;
  bool newer;
};

// The same cases as the page's own test of isNewerVersion, and the release texts that tell the two apart.
TEST(UpdateVersion, ThePagesRuleComparesThreeNumbers) {
  // Up to three dot-separated parts are compared as numbers. 1.10.0 beats 1.9.9, and 1.04.1 and
  // 1.4.010 read as 1.4.1 and 1.4.10. A missing or empty part counts as zero, so "1..1" beats
  // 1.0.0, and parts after the third are ignored. A part that is not only digits never makes a
  // version newer, so 1.4.1-beta.1 is not newer than 1.4.0 while 1.5.0-beta is. A 20-digit number
  // still compares as larger.
  const VersionCase cases[] = {
      {"1.10.0", "1.9.9", true},
      {"1.4.0", "1.4.0", false},
      {"1.4", "1.4.0", false},
      {"2.0.0-beta", "1.9.0", true},
      {"1.4.x", "1.4.0", false},
      {"1.5", "1.4.9", true},
      {"1.4.0.9", "1.4.0", false},
      {"1.4.1", "1.4.0", true},
      {"1.3.9", "1.4.0", false},
      {"1.4.1-beta.1", "1.4.0", false},
      {"1.4.1+build.3", "1.4.0", false},
      {"1.5.0-beta", "1.4.0", true},
      {"1.4.1", "1.4.1-beta", false},
      {"1..1", "1.0.0", true},
      {"1.04.1", "1.4.0", true},
      {"1.4.010", "1.4.9", true},
      {"99999999999999999999.0.0", "9.0.0", true},
  };
  for (const auto& c : cases) EXPECT_EQ(page_counts_newer(c.a, c.b), c.newer) << c.a << " vs " << c.b;
}

// The current version is 1.4.0 on linux-x86_64. A usable manifest gives either nothing to offer or
// a release. Platforms are examined only for a newer version: "1.3.0" without platforms is simply
// not offered, while "1.5.0" without them is an error. Nesting 100000 brackets deep is refused
// with the 128-level text.
TEST(UpdateManifest, OffersOnlyNewerVersionsAndNamesWhatIsWrong) {
  const std::string platforms = R"("platforms":{"linux-x86_64":{"url":"https://example.invalid/p","signature":"sig"}})";
  struct Case {
    std::string manifest;
    std::string error;  // "" when it is usable
    bool offered;
  };
  const Case cases[] = {
      {R"({"version":"1.4.1","notes":"n","pub_date":"2026-01-02T03:04:05Z",)" + platforms + "}", "", true},
      {R"({"version":"1.4.0",)" + platforms + "}", "", false},
      {R"({"version":"1.3.0",)" + platforms + "}", "", false},
      {R"({"version":"1.3.0"})", "", false},
      // Newer by release precedence, but not to the page, which would then have nothing to install.
      {R"({"version":"1.4.1-beta.1",)" + platforms + "}", "", false},
      {R"({"version":"1.4.1+build.3",)" + platforms + "}", "", false},
      {R"({"version":"1.5.0-beta",)" + platforms + "}", "", true},
      {"not json", "the update manifest is not valid JSON", false},
      {R"({"version":"1.5.0","notes":)" + std::string(100000, '[') + std::string(100000, ']') + "}",
       "the update manifest is nested more than 128 levels deep", false},
      {"[1,2]", "the update manifest is not a JSON object", false},
      {R"({"notes":"x"})", "the update manifest has no version", false},
      {R"({"version":"latest"})", "the update manifest's version \"latest\" is not a version number", false},
      {R"({"version":"1.5.0"})", "the update manifest has no platforms", false},
      {R"({"version":"1.5.0","platforms":{"windows-x86_64":{"url":"u","signature":"s"}}})",
       "the update manifest has no package for linux-x86_64", false},
      {R"({"version":"1.5.0","platforms":{"linux-x86_64":{"url":"u"}}})",
       "the update manifest's package for linux-x86_64 lacks its url or signature", false},
      {R"({"version":"1.5.0","notes":7,)" + platforms + "}", "the update manifest's \"notes\" is not a text", false},
  };
  for (const auto& c : cases) {
    auto found = select_release(c.manifest, "1.4.0", "linux-x86_64");
    if (!c.error.empty()) {
      ASSERT_FALSE(found) << c.manifest;
      EXPECT_EQ(found.error(), c.error);
      continue;
    }
    ASSERT_TRUE(found) << c.manifest << ": " << found.error();
    EXPECT_EQ(found->has_value(), c.offered) << c.manifest;
  }

  // A complete entry copies notes, pub_date, url and signature; without them, notes is empty and
  // pub_date is an empty optional.
  auto full = select_release(R"({"version":"1.4.1","notes":"n","pub_date":"2026-01-02T03:04:05Z",)" + platforms + "}",
                             "1.4.0", "linux-x86_64");
  ASSERT_TRUE(full && *full);
  EXPECT_EQ((*full)->notes, "n");
  EXPECT_EQ((*full)->pub_date, "2026-01-02T03:04:05Z");
  EXPECT_EQ((*full)->url, "https://example.invalid/p");
  EXPECT_EQ((*full)->signature, "sig");

  auto bare = select_release(R"({"version":"1.4.1",)" + platforms + "}", "1.4.0", "linux-x86_64");
  ASSERT_TRUE(bare && *bare);
  EXPECT_EQ((*bare)->notes, "");
  EXPECT_FALSE((*bare)->pub_date);
}

// The keys are made once for the suite. signed_package rewrites the one package file on every call
// and signs it right away, returning the signature text. legacy selects the form that is not
// prehashed.
class Minisign : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new test::TempDir();
    key_ = new test::SigningKey(dir_->path() / "key");
    other_ = new test::SigningKey(dir_->path() / "other");
  }
  static void TearDownTestSuite() {
    delete other_;
    delete key_;
    delete dir_;
  }

  // A package file with that content, signed with `key` and that trusted comment.
  static std::string signed_package(const test::SigningKey& key, const std::string& content, const std::string& comment,
                                    bool legacy = false) {
    const auto file = dir_->path() / "package";
    test::write_file(file, content);
    return key.sign(file, comment, legacy);
  }

  // A view over the string's bytes without a copy; the string must outlive the span.
  static std::span<const std::uint8_t> bytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
  }

  static inline test::TempDir* dir_ = nullptr;
  static inline test::SigningKey* key_ = nullptr;
  static inline test::SigningKey* other_ = nullptr;
};

constexpr const char* kComment = "timestamp:1767225600 version:1.4.1 platform:linux-x86_64";

// Both signature forms verify. prehashed is true exactly when legacy is false, and the trusted
// comment reads back unchanged.
TEST_F(Minisign, AcceptsThePackageSignedForThisReleaseInBothForms) {
  const std::string package = "#!/bin/sh\necho new\n";
  for (bool legacy : {false, true}) {
    const std::string sig = signed_package(*key_, package, kComment, legacy);
    auto parsed = parse_signature(sig);
    ASSERT_TRUE(parsed) << parsed.error();
    EXPECT_EQ(parsed->prehashed, !legacy);
    EXPECT_EQ(parsed->trusted_comment, kComment);
    auto ok = verify_package(key_->setting(), sig, bytes(package), "1.4.1", "linux-x86_64");
    EXPECT_TRUE(ok) << (ok ? "" : ok.error()) << " legacy=" << legacy;
  }
  EXPECT_EQ(key_->setting().size(), 152u);
}

// The failing cases are a package with its first byte's low bit flipped, a package cut to 5 bytes,
// a key other than the signer's, a request for 1.4.2 or for another platform, and a comment for
// 1.4.10. The last one shows that the version must match whole, not as a prefix of 1.4.10. A
// trusted comment with no version or platform at all is refused too.
TEST_F(Minisign, RefusesTamperedForeignAndRebound) {
  const std::string package = "the new program";
  const std::string sig = signed_package(*key_, package, kComment);
  struct Case {
    std::string name;
    std::string key;
    std::string sig;
    std::string data;
    std::string version;
    std::string platform;
    std::string error;
  };
  std::string tampered = package;
  tampered[0] ^= 1;
  const Case cases[] = {
      {"tampered package", key_->setting(), sig, tampered, "1.4.1", "linux-x86_64",
       "the update package does not match its signature"},
      {"truncated package", key_->setting(), sig, package.substr(0, 5), "1.4.1", "linux-x86_64",
       "the update package does not match its signature"},
      {"other key", other_->setting(), sig, package, "1.4.1", "linux-x86_64",
       "the update package is signed with another key"},
      {"older version replayed", key_->setting(), sig, package, "1.4.2", "linux-x86_64",
       "the update package is not signed for version 1.4.2 on linux-x86_64"},
      {"other platform", key_->setting(), sig, package, "1.4.1", "windows-x86_64",
       "the update package is not signed for version 1.4.1 on windows-x86_64"},
      {"version prefix", key_->setting(), signed_package(*key_, package, "version:1.4.10 platform:linux-x86_64"),
       package, "1.4.1", "linux-x86_64", "the update package is not signed for version 1.4.1 on linux-x86_64"},
      {"no binding", key_->setting(), signed_package(*key_, package, "timestamp:1 file:package"), package, "1.4.1",
       "linux-x86_64", "the update package is not signed for version 1.4.1 on linux-x86_64"},
  };
  for (const auto& c : cases) {
    auto result = verify_package(c.key, c.sig, bytes(c.data), c.version, c.platform);
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error(), c.error) << c.name;
  }
}

TEST_F(Minisign, RefusesAnEditedTrustedComment) {
  const std::string package = "payload";
  std::string sig = signed_package(*key_, package, "version:1.4.0 platform:linux-x86_64");
  const auto at = sig.find("version:1.4.0");
  // The 13 characters "version:1.4.0" are swapped for an equally long 1.4.1, so the comment now
  // names the asked version. The signature over the comment no longer matches, which gives its own
  // text.
  sig.replace(at, 13, "version:1.4.1");
  auto result = verify_package(key_->setting(), sig, bytes(package), "1.4.1", "linux-x86_64");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "the trusted comment of the update signature does not match its signature");
}

// line(n) returns the nth line of the good signature without its line break. Each case rebuilds
// the file with one line dropped or altered, and every error carries the common "malformed"
// prefix.
TEST_F(Minisign, MalformedSignatureFilesAndKeys) {
  const std::string package = "payload";
  const std::string good = signed_package(*key_, package, kComment);
  auto line = [&](int n) {
    std::size_t start = 0;
    for (int i = 0; i < n; ++i) start = good.find('\n', start) + 1;
    return good.substr(start, good.find('\n', start) - start);
  };
  const std::pair<std::string, std::string> cases[] = {
      {"", "it does not have four lines"},
      {line(0) + "\n" + line(1) + "\n" + line(2) + "\n", "it does not have four lines"},
      {"comment\n" + line(1) + "\n" + line(2) + "\n" + line(3) + "\n", "the first line is not an untrusted comment"},
      {line(0) + "\n!!!\n" + line(2) + "\n" + line(3) + "\n", "the signature line is not valid"},
      {line(0) + "\n" + test::base64(std::string(74, 'x')) + "\n" + line(2) + "\n" + line(3) + "\n",
       "unknown signature algorithm"},
      {line(0) + "\n" + line(1) + "\ncomment: x\n" + line(3) + "\n", "the third line is not a trusted comment"},
      {line(0) + "\n" + line(1) + "\n" + line(2) + "\nAAAA\n", "the trusted comment's signature line is not valid"},
  };
  for (const auto& [text, what] : cases) {
    auto result = verify_package(key_->setting(), text, bytes(package), "1.4.1", "linux-x86_64");
    ASSERT_FALSE(result) << what;
    EXPECT_EQ(result.error(), "the update signature is malformed: " + what);
  }
  // Windows line breaks are read the same.
  std::string crlf;
  // Every "\n" becomes "\r\n", and the signature must still verify.
  for (char c : good) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_TRUE(verify_package(key_->setting(), crlf, bytes(package), "1.4.1", "linux-x86_64"));

  // An empty key, text that is not base64, and base64 of a comment alone or of a comment with a
  // too-short key line all give the one public-key text.
  for (const std::string& bad : {std::string(""), std::string("not base64!"), test::base64("untrusted comment: x\n"),
                                 test::base64("untrusted comment: x\nAAAA\n")}) {
    auto result = verify_package(bad, good, bytes(package), "1.4.1", "linux-x86_64");
    ASSERT_FALSE(result) << bad;
    EXPECT_EQ(result.error(), "the update public key is malformed");
  }
}

// Adding kLimit + 2 resources drops the two oldest ids. Closing an id succeeds once and then
// reports false. After one close, a further add does not push out ids[3].
TEST(Resources, KeepsOnlyTheNewestFewAndClosesById) {
  Resources table;
  std::vector<std::uint32_t> ids;
  for (std::size_t i = 0; i < Resources::kLimit + 2; ++i) ids.push_back(table.add(std::make_shared<Resource>()));
  EXPECT_EQ(table.get(ids[0]), nullptr);
  EXPECT_EQ(table.get(ids[1]), nullptr);
  for (std::size_t i = 2; i < ids.size(); ++i) EXPECT_NE(table.get(ids[i]), nullptr);
  EXPECT_TRUE(table.close(ids[2]));
  EXPECT_FALSE(table.close(ids[2]));
  // A closed id no longer counts against the limit.
  auto next = table.add(std::make_shared<Resource>());
  EXPECT_NE(table.get(ids[3]), nullptr);
  EXPECT_NE(table.get(next), nullptr);
}

// A program installed in a folder of its own, as in /opt: the file and its folder.
class ReplaceExecutable : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(folder_);
    test::write_file(program_, "old program");
    std::filesystem::permissions(program_, std::filesystem::perms(0755));
  }
  // Restores 0755 on the folder after a test made it 0555, so the temporary folder's contents can
  // be removed.
  void TearDown() override { std::filesystem::permissions(folder_, std::filesystem::perms(0755)); }

  // The answer of replace_executable as text: "replaced" or the failure's text.
  [[nodiscard]] std::string replace() const {
    // kNew is three bytes spelling "new".
    auto replaced = replace_executable(program_, std::span(kNew));
    return replaced ? "replaced" : replaced.error();
  }

  void expect_unchanged() const {
    EXPECT_EQ(test::read_file(program_), "old program");
    // Only the program's name may remain in the folder, so a failed replacement must remove any
    // new file it wrote.
    EXPECT_EQ(test::names_in(folder_), std::vector<std::string>{"velloran-planner"}) << "no new file is left behind";
  }

  static constexpr std::array<std::uint8_t, 3> kNew{'n', 'e', 'w'};
  test::TempDir dir_;
  std::filesystem::path folder_ = dir_ / "opt-velloran";
  std::filesystem::path program_ = folder_ / "velloran-planner";
};

TEST_F(ReplaceExecutable, AFolderThisAccountMayNotChangeIsNamedWithWhatToDoInstead) {
  // Readable and searchable by everyone, writable by nobody but root; the update runs as "nobody".
  std::filesystem::permissions(dir_.path(), std::filesystem::perms::others_exec, std::filesystem::perm_options::add);
  std::filesystem::permissions(folder_, std::filesystem::perms(0555));
  EXPECT_EQ(test::as_nobody([&] { return replace(); }),
            "Velloran Planner could not replace its program file in " + folder_.string() +
                " because this account may not change that folder. Install the update with your system's package "
                "manager or as an administrator, or download it and replace the file yourself.");
  expect_unchanged();
}

TEST_F(ReplaceExecutable, AReadOnlyFolderIsNamedWithWhatToDoInstead) {
  // A read-only bind mount of the folder in a mount namespace of the child's own (needs root).
  const std::string folder = folder_.string();
  // In the child, the mount namespace is unshared and all mounts are made private so that nothing
  // propagates to the parent. The folder is then bind-mounted onto itself and remounted read-only.
  // Without root these calls fail, and the test is skipped.
  const std::string answer = test::in_child([&]() -> std::string {
    if (::unshare(CLONE_NEWNS) != 0) return "no mount namespace";
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
        ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
      return "no read-only mount";
    }
    return replace();
  });
  if (answer == "no mount namespace" || answer == "no read-only mount") GTEST_SKIP() << answer;
  EXPECT_EQ(answer, "Velloran Planner could not replace its program file in " + folder +
                        " because that folder is read-only. Download the new version and use it in place of this "
                        "one, or install the update with your system's package manager.");
  expect_unchanged();
}

}  // namespace
}  // namespace vp::update
