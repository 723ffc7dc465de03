// What the update tests make at run time: the updater's settings, minisign key pairs, a certificate for
// 127.0.0.1 and a loopback HTTP(S) server.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "vp/shell/context.hpp"

namespace vp::test {

// Updater settings with one endpoint and that public key (base64 of a minisign public-key file).
shell::Context updater_context(const std::string& endpoint, const std::string& pubkey,
                               const std::string& version = "1.4.0");

// Runs a command through /bin/sh; true when it exits with 0.
bool sh(const std::string& command);
// The text in single quotes for /bin/sh.
std::string quoted(const std::string& text);
std::string base64(const std::string& bytes);
// A folder of this test directory's sources (VP_TEST_DATA).
std::filesystem::path test_data(const std::string& name);

// A minisign key pair made with the minisign tool.
class SigningKey {
 public:
  explicit SigningKey(const std::filesystem::path& dir);
  // The key as the update settings hold it: base64 of the public-key file.
  [[nodiscard]] std::string setting() const;
  // Signs the file; answers the text of the signature file.
  [[nodiscard]] std::string sign(const std::filesystem::path& file, const std::string& trusted_comment,
                                 bool legacy = false) const;

 private:
  std::filesystem::path public_file_, secret_file_;
};

// A self-signed certificate for 127.0.0.1.
struct TlsFiles {
  std::filesystem::path cert, key;
  static TlsFiles make(const std::filesystem::path& dir);
};

// A helper process, killed at the end; its first line of output is kept.
class Helper {
 public:
  explicit Helper(std::vector<std::string> args);
  ~Helper();
  Helper(const Helper&) = delete;
  Helper& operator=(const Helper&) = delete;

  [[nodiscard]] const std::string& first_line() const { return first_line_; }

 private:
  int pid_ = -1;
  std::string first_line_;
};

// tests/update/loopback_server.py serving `root`, over TLS when files are given.
class LoopbackServer {
 public:
  explicit LoopbackServer(const std::filesystem::path& root, const std::optional<TlsFiles>& tls = std::nullopt);

  [[nodiscard]] std::string url(const std::string& path) const;

 private:
  bool tls_ = false;
  Helper helper_;
  int port_ = 0;
};

}  // namespace vp::test
