/*
 * Sets up the update tests' fixtures at run time. It runs minisign and openssl through /bin/sh
 * with every path single-quoted, and it forks helper processes. SigningKey creates a key pair in a
 * folder and writes each signature next to the signed file. TlsFiles writes a self-signed
 * certificate for 127.0.0.1. LoopbackServer starts a Python server through Helper and takes the
 * port from the server's first line of output.
 */
#include "tools.hpp"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace vp::test {

shell::Context updater_context(const std::string& endpoint, const std::string& pubkey, const std::string& version) {
  shell::Context context;
  context.config.product_name = "Velloran Planner";
  context.config.version = version;
  context.config.identifier = "com.marvossen.velloranplanner";
  shell::Json updater = shell::Json::object();
  updater["endpoints"] = shell::Json::array({endpoint});
  updater["pubkey"] = pubkey;
  updater["windows"] = shell::Json{{"installMode", "passive"}};
  context.config.plugins.emplace("updater", std::move(updater));
  return context;
}

namespace {

std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

// std::system returns a raw wait status; it is 0 only when the shell ran and the command exited
// with 0.
bool sh(const std::string& command) { return std::system(command.c_str()) == 0; }

// Each single quote closes the quoting, adds an escaped quote and reopens it: it's becomes
// 'it'\''s'.
std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

// Example, "Ma" (0x4D 0x61): the loop is skipped because 0+2 < 2 fails, so v = 0x4D6100, whose
// 6-bit groups 19, 22, 4 give "TWE=". Empty input gives "".
std::string base64(const std::string& bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
    out += {kAlphabet[v >> 18], kAlphabet[(v >> 12) & 63], kAlphabet[(v >> 6) & 63], kAlphabet[v & 63]};
  }
  if (i + 1 == bytes.size()) {
    const unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    out += {kAlphabet[v >> 18], kAlphabet[(v >> 12) & 63], '=', '='};
  } else if (i + 2 == bytes.size()) {
    const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
    out += {kAlphabet[v >> 18], kAlphabet[(v >> 12) & 63], kAlphabet[(v >> 6) & 63], '='};
  }
  return out;
}

std::filesystem::path test_data(const std::string& name) {
  const char* dir = std::getenv("VP_TEST_DATA");
  // Without VP_TEST_DATA, names resolve against the current directory.
  return std::filesystem::path(dir != nullptr ? dir : ".") / name;
}

SigningKey::SigningKey(const std::filesystem::path& dir)
    : public_file_(dir / "minisign.pub"), secret_file_(dir / "minisign.key") {
  std::filesystem::create_directories(dir);
  // -G creates the pair, -W leaves the secret key without a password so signing needs no prompt,
  // and -f overwrites an earlier pair.
  if (!sh("minisign -G -W -f -p " + quoted(public_file_) + " -s " + quoted(secret_file_) + " >/dev/null")) {
    throw std::runtime_error("minisign -G failed");
  }
}

std::string SigningKey::setting() const { return base64(slurp(public_file_)); }

std::string SigningKey::sign(const std::filesystem::path& file, const std::string& trusted_comment, bool legacy) const {
  const auto sig = std::filesystem::path(file.string() + ".minisig");
  // An old signature is removed first, so the text returned can only come from this run.
  std::filesystem::remove(sig);
  if (!sh("minisign -S " + std::string(legacy ? "-l " : "") + "-s " + quoted(secret_file_) + " -m " + quoted(file) +
          " -x " + quoted(sig) + " -t " + quoted(trusted_comment) + " >/dev/null")) {
    throw std::runtime_error("minisign -S failed");
  }
  return slurp(sig);
}

TlsFiles TlsFiles::make(const std::filesystem::path& dir) {
  std::filesystem::create_directories(dir);
  TlsFiles files{dir / "cert.pem", dir / "key.pem"};
  if (!sh("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj /CN=127.0.0.1"
          " -addext subjectAltName=IP:127.0.0.1 -keyout " +
          quoted(files.key) + " -out " + quoted(files.cert) + " 2>/dev/null")) {
    throw std::runtime_error("openssl req failed");
  }
  return files;
}

Helper::Helper(std::vector<std::string> args) {
  int out[2];
  if (::pipe(out) != 0) throw std::runtime_error("pipe failed");
  std::vector<char*> argv;  // made before fork: the child only calls what is safe there
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_ = ::fork();
  // The child's stdout becomes the pipe; if execv fails it exits with 127, and the parent then
  // reads an empty first line.
  if (pid_ == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives a test that crashed
    ::dup2(out[1], 1);
    ::close(out[0]);
    ::close(out[1]);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  // Blocks until the helper prints a newline or closes its output, so a started helper has already
  // announced itself.
  char c = 0;
  while (::read(out[0], &c, 1) == 1 && c != '\n') first_line_ += c;
  ::close(out[0]);
}

// The kill is followed by waitpid so no zombie process is left behind.
Helper::~Helper() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

namespace {

std::vector<std::string> server_args(const std::filesystem::path& root, const std::optional<TlsFiles>& tls) {
  std::vector<std::string> args = {"/usr/bin/python3", test_data("loopback_server.py").string(), "--root",
                                   root.string()};
  if (tls) args.insert(args.end(), {"--cert", tls->cert.string(), "--key", tls->key.string()});
  return args;
}

}  // namespace

// Members start in declaration order, so helper_ has read its line before port_ parses it; text
// that is not a number gives 0, and the throw then lets helper_'s destructor kill the process.
LoopbackServer::LoopbackServer(const std::filesystem::path& root, const std::optional<TlsFiles>& tls)
    : tls_(tls.has_value()),
      helper_(server_args(root, tls)),
      port_(static_cast<int>(std::strtol(helper_.first_line().c_str(), nullptr, 10))) {
  if (port_ <= 0) throw std::runtime_error("the loopback server did not start");
}

std::string LoopbackServer::url(const std::string& path) const {
  return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + path;
}

}  // namespace vp::test
