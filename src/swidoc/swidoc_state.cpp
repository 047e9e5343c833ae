/*
 * Keeps the token, the sign-out count and the locks in one Shared block that copies of a
 * SwidocState point to, so a change made through one copy is seen by the others. The session mutex
 * spans a whole change of store and token; the token mutex covers a single read or write.
 */
#include "swidoc/swidoc_state.h"

#include <chrono>
#include <utility>

namespace quillbay::swidoc {

namespace {

// Far above what a document's upload needs (a 15 MB file at 1 Mbit/s); a
// silent archive holds a worker no longer than this.
constexpr std::chrono::seconds exchange_limit{120};

}  // namespace

net::HttpClientOptions swidoc_http_options() {
  net::HttpClientOptions options;
  options.total_timeout = exchange_limit;
  return options;
}

SwidocState::SwidocState(std::string api_base,
                         std::shared_ptr<platform::credentials::CredentialStore> credentials,
                         net::HttpClientOptions http_options)
    : api_base_(std::move(api_base)),
      http_(std::move(http_options)),
      shared_(std::make_shared<Shared>()) {
  shared_->credentials = std::move(credentials);
}

// Returns a copy, so an upload keeps its token even if a sign-out clears the shared one meanwhile.
std::optional<std::string> SwidocState::current_token() const {
  std::lock_guard lock(shared_->token_mutex);
  return shared_->token;
}

void SwidocState::set_token(std::optional<std::string> token) const {
  std::lock_guard lock(shared_->token_mutex);
  shared_->token = std::move(token);
}

std::unique_lock<std::mutex> SwidocState::lock_session() const {
  // Ownership of the lock passes to the caller; a discarded result would unlock at once.
  return std::unique_lock(shared_->session_mutex);
}

std::uint64_t SwidocState::sign_outs() const { return shared_->sign_outs.load(); }

void SwidocState::count_sign_out() const { ++shared_->sign_outs; }

platform::credentials::CredentialEntry swidoc_credential_entry(std::string_view app_identifier,
                                                               std::string_view product_name) {
  return {std::string(app_identifier), "swidoc", std::string(product_name) + " Swidoc API token"};
}

}  // namespace quillbay::swidoc
