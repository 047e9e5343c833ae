/*
 * Plays an update server for one build: it signs the build with a fresh minisign key, offers it at
 * /check and serves its bytes at /download/quillbay. The constructor signs before it starts
 * serving, so the handlers find the signature ready. The selected UpdateFault spoils either the
 * offer or the download, while the rest of the exchange stays valid. Keys and signatures come from
 * the minisign program, which has to be on the PATH.
 */
#include "fakes/fake_update.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

namespace quillbay::fakes {
namespace {

// Runs the minisign tool with these arguments, without a shell; throws
// unless it succeeds.
void run_minisign(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  std::string program = "minisign";
  argv.push_back(program.data());
  // execvp takes pointers to mutable characters, so the arguments are copied. The copies must not
  // change or go away before the exec, as argv points into them.
  std::vector<std::string> copies = args;
  for (auto& arg : copies) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("cannot start minisign");
  if (child == 0) {
    // The tool's input and output go to /dev/null, so it can't wait for a terminal or write into
    // the test's output.
    const int null = ::open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    execvp(argv[0], argv.data());
    // Reached only when execvp fails. _exit skips the exit handlers and buffered output inherited
    // from the parent, and the status 127 makes the parent throw.
    _exit(127);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("minisign failed");
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  // Flushed here so that a failed open or write throws before minisign reads the file.
  if (!out.flush()) throw std::runtime_error("cannot write a fixture");
}

}  // namespace

// The length from libsodium counts a terminating zero, which is cut off again: 5 bytes need 9
// characters of room and give 8 of text.
std::string to_base64(const std::string& bytes) {
  std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  text.resize(text.find('\0'));
  return text;
}

// -W makes a key without a password, so that sign() can run without a prompt.
MinisignKey::MinisignKey() {
  const auto& folder = folder_.path();
  run_minisign(
      {"-G", "-W", "-p", (folder / "key.pub").string(), "-s", (folder / "key.sec").string()});
  public_key_file_ = read_file(folder / "key.pub");
}

// Encodes the whole text of the public key file, its comment line included, not just the key.
std::string MinisignKey::public_key_setting() const { return to_base64(public_key_file_); }

std::string MinisignKey::sign(const std::string& data, const std::string& trusted_comment,
                              bool legacy) const {
  // Every call uses the same two file names, so the lock is held until the signature has been read
  // back; otherwise two calls could mix their data.
  std::lock_guard lock(signing_);
  const auto file = folder_.path() / "data";
  const auto signature = folder_.path() / "data.minisig";
  write_file(file, data);
  std::vector<std::string> args{"-S",
                                "-s",
                                (folder_.path() / "key.sec").string(),
                                "-m",
                                file.string(),
                                "-x",
                                signature.string(),
                                "-t",
                                trusted_comment};
  if (legacy) args.push_back("-l");
  run_minisign(args);
  return read_file(signature);
}

FakeUpdateServer::FakeUpdateServer(std::string build, std::string version, bool legacy)
    : build_(std::move(build)), version_(std::move(version)) {
  signature_ = key_.sign(build_, "timestamp:0\tfile:quillbay", legacy);
  httplib::Server& server = served_.server();
  server.set_tcp_nodelay(true);
  // An idle connection is dropped after one second, which limits how long it can hold up the
  // shutdown.
  server.set_keep_alive_timeout(1);
  server.Get("/check", [this](const httplib::Request& request, httplib::Response& response) {
    answer_check(request, response);
  });
  server.Get("/download/quillbay", [this](const httplib::Request&, httplib::Response& response) {
    answer_download(response);
  });
  port_ = served_.start("127.0.0.1", 0);
}

FakeUpdateServer::~FakeUpdateServer() { served_.stop(); }

std::string FakeUpdateServer::endpoint() const {
  return "http://127.0.0.1:" + std::to_string(port_) +
         "/check?target={{target}}&arch={{arch}}&version={{current_version}}";
}

std::vector<std::string> FakeUpdateServer::check_queries() const {
  std::lock_guard lock(mutex_);
  return check_queries_;
}

void FakeUpdateServer::answer_check(const httplib::Request& request, httplib::Response& response) {
  {
    std::lock_guard lock(mutex_);
    // Takes the query from the raw request target, so it is logged as sent, with its percent
    // escapes. A check without a query is logged as an empty string.
    const auto mark = request.target.find('?');
    check_queries_.push_back(mark == std::string::npos ? "" : request.target.substr(mark + 1));
  }
  // Read once, so that one answer follows one fault even if the setting changes meanwhile.
  const UpdateFault fault = fault_;
  if (fault == UpdateFault::NoUpdate) {
    response.status = 204;
    return;
  }
  if (fault == UpdateFault::NotJson) {
    response.set_content("<html><body>Sorry</body></html>", "text/html");
    return;
  }
  nlohmann::ordered_json offer{
      {"version", version_},
      {"date", "2026-05-04T10:00:00Z"},
      {"notes", "Faster exports"},
      {"url", "http://127.0.0.1:" + std::to_string(port_) + "/download/quillbay"},
      {"signature", to_base64(signature_)}};
  // Each case changes one field of a valid offer. Tampered and CutShort fall to the default, as
  // they only show in the download.
  switch (fault) {
    case UpdateFault::NoSignature:
      offer.erase("signature");
      break;
    case UpdateFault::NoUrl:
      offer.erase("url");
      break;
    // This version and the one below are fixed and don't follow version_; they are lower and equal
    // for a client at 2.0.23.
    case UpdateFault::LowerVersion:
      offer["version"] = "2.0.22";
      break;
    case UpdateFault::EqualVersion:
      offer["version"] = "2.0.23";
      break;
    case UpdateFault::PlainHttpUrl:
      offer["url"] = "http://updates.example.com/quillbay";
      break;
    case UpdateFault::OtherKey:
      // A well-formed signature of the right build, but from a key pair made for this answer, so
      // only the check against the public key can refuse it.
      offer["signature"] = to_base64(MinisignKey().sign(build_, "other"));
      break;
    case UpdateFault::BadSignature:
      // Here the key is right and the signed data is one byte longer than the build.
      offer["signature"] = to_base64(key_.sign(build_ + "x", "other data"));
      break;
    default:
      break;
  }
  response.set_content(offer.dump(), "application/json");
}

void FakeUpdateServer::answer_download(httplib::Response& response) {
  ++downloads_;
  const UpdateFault fault = fault_;
  std::string served = build_;
  // Flips one bit and keeps the length, so the size gives nothing away and the signature has to.
  if (fault == UpdateFault::Tampered) served[served.size() / 2] ^= 0x01;
  const std::size_t length = served.size();
  // The full length is still announced: of a build of 100 bytes, 50 are sent before the connection
  // breaks.
  const std::size_t sent = fault == UpdateFault::CutShort ? length / 2 : length;
  response.set_content_provider(
      length, "application/octet-stream",
      [served = std::move(served), sent](std::size_t offset, std::size_t wanted,
                                         httplib::DataSink& sink) {
        if (offset >= sent) return false;  // breaks the connection off
        // Sends at most 64 KiB a call and never goes past sent; 100000 bytes go out as 65536 and
        // 34464 if httplib asks for that much.
        const std::size_t part = std::min({wanted, sent - offset, std::size_t{64 * 1024}});
        return sink.write(served.data() + offset, part);
      });
}

}  // namespace quillbay::fakes
