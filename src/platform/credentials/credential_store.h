#pragma once
// The system's credential store, seen as one entry: a secret kept for the
// user under the application's name. One interface, one implementation per
// system beside it.
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quillbay::platform::credentials {

// Which entry: the service (the application identifier) and the user name
// within it; the label is what the store shows the user.
struct CredentialEntry {
  std::string service;
  std::string user;
  std::string label;
};

// A failed operation on the store. The text names the operation and the
// store's error kind only, never the secret, the entry's label or a path.
class CredentialError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class CredentialStore {
 public:
  virtual ~CredentialStore() = default;
  // The secret; absent when there is no entry. Throws CredentialError.
  virtual std::optional<std::string> read() = 0;
  // Stores the secret, replacing an earlier one. Throws CredentialError.
  virtual void write(std::string_view secret) = 0;
  // Removes the entry; a missing entry is no failure. Throws CredentialError.
  virtual void remove() = 0;
};

// The system's store for one entry; a host offers it among its platform layers.
using CredentialStores = std::function<std::shared_ptr<CredentialStore>(CredentialEntry)>;

}  // namespace quillbay::platform::credentials
