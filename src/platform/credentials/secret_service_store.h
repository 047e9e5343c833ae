#pragma once
// The credential store on Linux: the Secret Service (gnome-keyring, KWallet)
// through libsecret. The entry is an item of the default collection with the
// attributes service and username.
#include <optional>
#include <string>

#include "platform/credentials/credential_store.h"

namespace quillbay::platform::credentials {

class SecretServiceStore : public CredentialStore {
 public:
  // The Secret Service of the session bus.
  explicit SecretServiceStore(CredentialEntry entry);

  std::optional<std::string> read() override;
  void write(std::string_view secret) override;
  void remove() override;

 private:
  CredentialEntry entry_;
};

// The Secret Service store of each entry, as a host offers it.
std::shared_ptr<CredentialStore> secret_service_stores(CredentialEntry entry);

}  // namespace quillbay::platform::credentials
