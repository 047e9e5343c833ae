#pragma once
// The state object of the Swidoc client: its HTTP client, the
// credential-store entry of the API token and the token in memory. Copies
// (a download job takes one) share the entry and the token.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "net/http_client.h"
#include "platform/credentials/credential_store.h"

namespace quillbay::swidoc {

// The product's settings of the Swidoc client (token probe and uploads): an
// exchange, file and answer together, ends after two minutes at the latest,
// whatever the archive does.
net::HttpClientOptions swidoc_http_options();

class SwidocState {
 public:
  SwidocState(std::string api_base,
              std::shared_ptr<platform::credentials::CredentialStore> credentials,
              net::HttpClientOptions http_options = swidoc_http_options());

  const std::string& api_base() const { return api_base_; }
  const net::HttpClient& http() const { return http_; }
  platform::credentials::CredentialStore& credentials() const { return *shared_->credentials; }

  // The token under its own mutex, held only for the copy.
  std::optional<std::string> current_token() const;
  void set_token(std::optional<std::string> token) const;

  // Sign-in, silent sign-in and sign-out change the store and the token only
  // under this lock, never held across a request, so that a sign-out never
  // lands between another's store write and its token change and never waits
  // for the network. Uploads never take it.
  std::unique_lock<std::mutex> lock_session() const;

  // Sign-outs so far. A sign-in notes the count before its probe; when it has
  // changed by the time the token would be kept, a sign-out came after the
  // sign-in began and has the last word.
  std::uint64_t sign_outs() const;
  void count_sign_out() const;  // under the session lock

 private:
  struct Shared {
    std::shared_ptr<platform::credentials::CredentialStore> credentials;
    std::mutex session_mutex;
    std::atomic<std::uint64_t> sign_outs{0};  // changed under session_mutex
    std::mutex token_mutex;
    std::optional<std::string> token;
  };

  std::string api_base_;
  net::HttpClient http_;
  std::shared_ptr<Shared> shared_;
};

// The credential-store entry of the token: service = the application
// identifier, user "swidoc".
platform::credentials::CredentialEntry swidoc_credential_entry(std::string_view app_identifier,
                                                               std::string_view product_name);

}  // namespace quillbay::swidoc
