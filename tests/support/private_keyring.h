#pragma once
// A real Secret Service for tests: gnome-keyring-daemon on a private D-Bus
// session (dbus-run-session), unlocked with a random password, with HOME and
// the XDG folders in a temporary folder so that the user's keyring is never
// touched. The bus starts nothing by itself, so a stopped daemon is a
// credential store that is not running. Destroying it ends the daemon and
// the bus and removes the folder.
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace quillbay::testing {

class PrivateKeyring {
 public:
  // Throws std::runtime_error when the daemon does not come up.
  PrivateKeyring();
  PrivateKeyring(const PrivateKeyring&) = delete;
  PrivateKeyring& operator=(const PrivateKeyring&) = delete;
  ~PrivateKeyring();

  const std::string& bus_address() const { return bus_address_; }

  // Ends the daemon (the bus stays) and starts it again on the same
  // keyring file. Throw std::runtime_error.
  void stop_daemon();
  void start_daemon();

  // `secret-tool lookup service <service> username <user>` on this bus: the
  // stored secret, absent when there is none.
  std::optional<std::string> secret_tool_lookup(const std::string& service,
                                                const std::string& user) const;
  // `secret-tool store`: writes a secret as another program would.
  void secret_tool_store(const std::string& service, const std::string& user,
                         const std::string& secret) const;

 private:
  struct Run {
    int status;
    std::string out;
  };
  Run secret_tool(const std::vector<std::string>& args, const std::string& input) const;
  std::vector<std::string> environment() const;
  void command(const std::string& line, const std::string& answer);
  void stop();

  TempDir folder_;
  const std::filesystem::path root_ = folder_.path();
  pid_t pid_ = -1;
  int stdin_fd_ = -1;
  int stdout_fd_ = -1;
  std::string bus_address_;
};

// The keyring of this test process, started before its first test and
// ended after its last. Its bus is made the process's session bus
// (DBUS_SESSION_BUS_ADDRESS): GLib keeps one session-bus connection a
// process, so every test of a process shares this keyring.
PrivateKeyring& process_keyring();

// Stops the process keyring's daemon for as long as it lives.
class KeyringStopped {
 public:
  KeyringStopped();
  ~KeyringStopped();
  KeyringStopped(const KeyringStopped&) = delete;
  KeyringStopped& operator=(const KeyringStopped&) = delete;
};

}  // namespace quillbay::testing
