/*
 * Runs a session bus and a keyring daemon of its own in a child process, with their files under
 * one temporary root. The child is a shell script steered through two pipes: a command line goes
 * in and one answer line comes back, so commands must be sent one after another. A global test
 * environment starts it before the first test and points this process at its bus. Tests reach it
 * through that environment, and a scope object can stop the daemon and start it again.
 */
#include "support/private_keyring.h"

#include <gio/gio.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <stdexcept>
#include <thread>

namespace quillbay::testing {
namespace {

// A session bus of our own that starts no service on demand: the keyring
// runs only while we run it.
constexpr const char* bus_config = R"(<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=@DIR@</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

// Runs inside dbus-run-session: starts the keyring in the foreground fed its
// password, prints the bus address once the keyring owns its name, then
// obeys "stop" and "start" lines until our end of its input closes.
constexpr const char* session_script = R"(
owned() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q true
}
start_keyring() {
  printf '%s' "$KEYRING_PASSWORD" |
    gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
  keyring=$!
  tries=0
  until owned; do
    tries=$((tries + 1))
    if [ "$tries" -gt 200 ]; then return 1; fi
    sleep 0.05
  done
}
stop_keyring() {
  kill "$keyring" 2>/dev/null
  wait "$keyring"
  keyring=
  while owned; do sleep 0.02; done
}
if ! start_keyring; then echo failed; stop_keyring; exit 1; fi
echo "$DBUS_SESSION_BUS_ADDRESS"
while read -r line; do
  case "$line" in
    stop) stop_keyring; echo stopped ;;
    start) if start_keyring; then echo started; else echo failed; fi ;;
  esac
done
if [ -n "$keyring" ]; then stop_keyring; fi
)";

std::string random_password() {
  std::random_device random;
  std::string password;
  for (int i = 0; i < 4; ++i) password += std::to_string(random());
  return password;
}

// The pointers lead into `texts`, which must outlive them and stay unchanged. The closing null
// marks the end of the list, as a program's arguments and environment require.
std::vector<char*> c_strings(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (auto& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Starts a program with pipes on its standard input and output.
pid_t spawn(std::vector<std::string> argv, std::vector<std::string> env, int* in_fd, int* out_fd) {
  auto args = c_strings(argv);
  auto envp = c_strings(env);
  GPid pid = 0;
  GError* error = nullptr;
  // The program is looked up in the PATH of the given environment, not in this process's own. GLib
  // is told not to reap the child, so the caller must collect it with wait_for.
  const bool started = g_spawn_async_with_pipes(
      nullptr, args.data(), envp.data(),
      static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH_FROM_ENVP | G_SPAWN_DO_NOT_REAP_CHILD), nullptr,
      nullptr, &pid, in_fd, out_fd, nullptr, &error);
  if (!started) {
    // The message is copied before the error that holds it is freed.
    const std::string message = error ? error->message : "unknown";
    g_clear_error(&error);
    throw std::runtime_error("cannot start " + argv.front() + ": " + message);
  }
  return pid;
}

// Reads until the other side has closed its end, so it blocks as long as a process still holds the
// pipe open for writing.
std::string read_all(int fd) {
  std::string out;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  return out;
}

// Reading byte by byte takes nothing beyond the newline, so the next answer stays in the pipe for
// the next call. When the input ends, what was read so far is returned, possibly nothing; callers
// find that out by comparing the text.
std::string read_line(int fd) {
  std::string line;
  char c = 0;
  for (;;) {
    const ssize_t n = ::read(fd, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || c == '\n') break;
    line += c;
  }
  return line;
}

// A write may take just part of the text, hence the loop. An error ends it without a report.
void write_all(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
}

// The result is the raw wait status, to be read with WIFEXITED and WEXITSTATUS.
int wait_for(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

// Replaces the first occurrence. The mark must be present: otherwise find gives npos and replace
// throws.
std::string replaced(std::string text, const std::string& mark, const std::string& value) {
  text.replace(text.find(mark), mark.size(), value);
  return text;
}

}  // namespace

PrivateKeyring::PrivateKeyring() {
  for (const char* sub : {"home", "data", "config", "cache", "run", "bus"}) {
    std::filesystem::create_directory(root_ / sub);
  }
  // The runtime folder must belong to its user alone, as the XDG rules ask.
  std::filesystem::permissions(root_ / "run", std::filesystem::perms::owner_all);
  std::ofstream(root_ / "bus.conf") << replaced(bus_config, "@DIR@", (root_ / "bus").string());

  // The bus address is still empty here, so this environment names no bus; dbus-run-session sets
  // the address for the script it starts.
  auto env = environment();
  // The password stays in the script's environment, so a daemon started again later unlocks with
  // the same one.
  env.push_back("KEYRING_PASSWORD=" + random_password());
  pid_ = spawn({"dbus-run-session", "--config-file=" + (root_ / "bus.conf").string(), "--", "sh",
                "-c", session_script},
               env, &stdin_fd_, &stdout_fd_);
  // Blocks until the script prints its first line or ends. A good start gives an address beginning
  // with "unix:"; "failed" or an empty line leads to the refusal below.
  bus_address_ = read_line(stdout_fd_);
  if (bus_address_.rfind("unix:", 0) != 0) {
    // A destructor does not run for an object whose constructor throws, so the child, pipes and
    // folder are cleared up here.
    stop();
    throw std::runtime_error("the private keyring did not start");
  }
}

PrivateKeyring::~PrivateKeyring() { stop(); }

void PrivateKeyring::stop() {
  // Closing the input ends the script's read loop, after which it stops the daemon and exits.
  // Waiting before that would block for good. The members are set back to -1 so that a second call
  // closes and waits for nothing.
  if (stdin_fd_ >= 0) ::close(stdin_fd_);
  stdin_fd_ = -1;
  if (pid_ > 0) wait_for(pid_);
  pid_ = -1;
  if (stdout_fd_ >= 0) ::close(stdout_fd_);
  stdout_fd_ = -1;
  // dbus-run-session does not wait for its bus daemon, which may still be
  // removing its socket: try again until the folder is gone.
  for (int attempt = 0; !root_.empty() && attempt < 100; ++attempt) {
    // Errors go into a code instead of being thrown, as this also runs from the destructor. With
    // 100 attempts 20 ms apart the pauses add up to at most 2 seconds.
    std::error_code error;
    std::filesystem::remove_all(root_, error);
    if (!error && !std::filesystem::exists(root_, error)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

void PrivateKeyring::command(const std::string& line, const std::string& answer) {
  write_all(stdin_fd_, line + "\n");
  // A daemon that does not come up answers "failed", which differs from "started" and so throws,
  // as does an empty line from a script that has ended.
  if (read_line(stdout_fd_) != answer) throw std::runtime_error("the keyring did not " + line);
}

void PrivateKeyring::stop_daemon() { command("stop", "stopped"); }

void PrivateKeyring::start_daemon() { command("start", "started"); }

std::vector<std::string> PrivateKeyring::environment() const {
  // PATH is the one value taken over from this process; the rest point into the root, so programs
  // run with this list do not find the user's own folders or bus through it.
  const char* path = std::getenv("PATH");
  std::vector<std::string> env{
      std::string("PATH=") + (path ? path : "/usr/bin:/bin"),
      "HOME=" + (root_ / "home").string(),
      "XDG_DATA_HOME=" + (root_ / "data").string(),
      "XDG_CONFIG_HOME=" + (root_ / "config").string(),
      "XDG_CACHE_HOME=" + (root_ / "cache").string(),
      "XDG_RUNTIME_DIR=" + (root_ / "run").string(),
  };
  if (!bus_address_.empty()) env.push_back("DBUS_SESSION_BUS_ADDRESS=" + bus_address_);
  return env;
}

PrivateKeyring::Run PrivateKeyring::secret_tool(const std::vector<std::string>& args,
                                                const std::string& input) const {
  std::vector<std::string> argv{"secret-tool"};
  argv.insert(argv.end(), args.begin(), args.end());
  int in_fd = -1;
  int out_fd = -1;
  const pid_t pid = spawn(argv, environment(), &in_fd, &out_fd);
  // The tool gets its input first, and closing the pipe tells it that the input is complete. The
  // output is read to its end before the wait, since a child blocked on a full pipe would not
  // exit.
  write_all(in_fd, input);
  ::close(in_fd);
  Run run{0, read_all(out_fd)};
  ::close(out_fd);
  run.status = wait_for(pid);
  return run;
}

std::optional<std::string> PrivateKeyring::secret_tool_lookup(const std::string& service,
                                                              const std::string& user) const {
  // A non-zero exit, such as for an entry that is not found, becomes nullopt; an empty secret with
  // exit 0 would still be a value.
  const Run run = secret_tool({"lookup", "service", service, "username", user}, "");
  if (!WIFEXITED(run.status) || WEXITSTATUS(run.status) != 0) return std::nullopt;
  return run.out;
}

void PrivateKeyring::secret_tool_store(const std::string& service, const std::string& user,
                                       const std::string& secret) const {
  // The secret travels over standard input, which keeps it out of the argument list. The
  // attributes match those that the lookup asks for.
  const Run run =
      secret_tool({"store", "--label=test entry", "service", service, "username", user}, secret);
  if (!WIFEXITED(run.status) || WEXITSTATUS(run.status) != 0) {
    throw std::runtime_error("secret-tool store failed");
  }
}

namespace {

class KeyringEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    try {
      keyring_ = std::make_unique<PrivateKeyring>();
    } catch (const std::exception& error) {
      // This returns from SetUp, so the lines below do not use a keyring that was not built.
      GTEST_FAIL() << error.what();
    }
    ::setenv("DBUS_SESSION_BUS_ADDRESS", keyring_->bus_address().c_str(), 1);
    // The bus ends before the process does: that must not end the process.
    bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (bus_) g_dbus_connection_set_exit_on_close(bus_, FALSE);
  }

  void TearDown() override {
    // The bus goes down while the connection is still held, which is the case that the
    // exit-on-close setting above provides for.
    keyring_.reset();
    if (bus_) g_object_unref(bus_);
    bus_ = nullptr;
  }

  PrivateKeyring& keyring() {
    if (!keyring_) throw std::runtime_error("the private keyring did not start");
    return *keyring_;
  }

 private:
  std::unique_ptr<PrivateKeyring> keyring_;
  GDBusConnection* bus_ = nullptr;
};

// Registered while globals are initialised, before the tests run. GoogleTest owns the object and
// deletes it, so this pointer must not.
KeyringEnvironment* const environment =
    static_cast<KeyringEnvironment*>(::testing::AddGlobalTestEnvironment(new KeyringEnvironment));

}  // namespace

PrivateKeyring& process_keyring() { return environment->keyring(); }

KeyringStopped::KeyringStopped() { process_keyring().stop_daemon(); }

KeyringStopped::~KeyringStopped() {
  // An exception leaving a destructor would end the process, so a failed restart is recorded as a
  // failure of the test instead.
  try {
    process_keyring().start_daemon();
  } catch (const std::exception& error) {
    ADD_FAILURE() << error.what();
  }
}

}  // namespace quillbay::testing
