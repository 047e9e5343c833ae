/*
 * Runs an authorization-code sign-in and keeps its tokens fresh. start_redirect_session leaves a
 * pending session in redirect_; complete_redirect takes it out, compares its state with the
 * callback's and posts the code with the verifier. get_access_token later posts the refresh token
 * once the held access token nears its end. Both grants go through request_tokens and finish in
 * store_tokens, the one place that fills tokens_. Each slot has its own mutex, and neither is held
 * while a request is on the wire.
 */
#include "oauth/oauth_client.h"

#include <nlohmann/json.hpp>
#include <utility>

#include "domain/app_error.h"
#include "net/errors.h"
#include "net/url.h"

namespace quillbay::oauth {
namespace {

using std::chrono::steady_clock;

// Calling an empty std::function throws, so an absent clock is replaced once here and clock_ can
// be called without a test.
MonotonicClock or_steady_clock(MonotonicClock clock) {
  if (clock) return clock;
  return [] { return steady_clock::now(); };
}

// now + seconds, held at the clock's end when the sum does not fit.
steady_clock::time_point expiry_after(steady_clock::time_point now, std::uint64_t seconds) {
  const auto room =
      std::chrono::duration_cast<std::chrono::seconds>(steady_clock::time_point::max() - now);
  // The sign is tested first, since a negative count cast to unsigned would look like huge room.
  // With 10 whole seconds of room, 9 is added as it stands and 10 gives the clock's maximum.
  if (room.count() < 0 || seconds >= static_cast<std::uint64_t>(room.count())) {
    return steady_clock::time_point::max();
  }
  return now + std::chrono::seconds(static_cast<std::chrono::seconds::rep>(seconds));
}

}  // namespace

OAuthClient::OAuthClient(OAuthConfig config, net::HttpClient http, MonotonicClock clock)
    : config_(std::move(config)),
      http_(std::move(http)),
      clock_(or_steady_clock(std::move(clock))) {}

OAuthRedirectSession OAuthClient::start_redirect_session() {
  OAuthRedirectSession session = new_redirect_session();
  std::lock_guard lock(redirect_mutex_);
  // A callback that answers the session replaced here will fail the state comparison in
  // complete_redirect.
  redirect_ = session;
  return session;
}

std::string OAuthClient::complete_redirect(std::string_view callback_uri) {
  const std::string& failed = config_.login_failed_code;
  // Parsing comes before the session is taken: a callback without a fragment, state or code ends
  // here and leaves the pending session in place.
  const net::Url url = or_app_error(failed, [&] { return net::Url::parse(callback_uri); });
  if (!url.fragment()) throw new_app_error(failed, "Redirect uri didn't have any fragment");
  const RedirectCallback callback =
      or_app_error(failed, [&] { return decode_redirect_callback(*url.fragment()); });

  std::optional<OAuthRedirectSession> session;
  {
    std::lock_guard lock(redirect_mutex_);
    // Taking and clearing under one lock lets a session serve one callback only. A state mismatch
    // below uses it up too, and a new start_redirect_session is then needed.
    session = std::exchange(redirect_, std::nullopt);
  }
  if (!session) throw new_app_error(failed, "There's no active redirect session");
  if (callback.state != session->state) {
    throw new_app_error(failed, "Redirect state does not fit session state");
  }
  const net::FormPairs exchange = {
      {"client_id", config_.client_id},
      {"redirect_uri", config_.redirect_uri},
      {"code", callback.code},
      {"code_verifier", session->code_verifier},
      {"grant_type", "authorization_code"},
  };
  return store_tokens(request_tokens(exchange));
}

std::string OAuthClient::get_access_token() {
  std::unique_lock lock(tokens_mutex_);
  // Waiting gives up the mutex, so each pass looks at tokens_ and refresh_ afresh.
  for (;;) {
    if (!tokens_) {
      lock.unlock();
      throw new_app_error(config_.login_required_code, "User is not signed in");
    }
    // The comparison is strict: at clock 100 s a token that expires at 103 s is returned, one that
    // expires at 102 s is refreshed.
    if (clock_() + expiry_margin < tokens_->expires_at) return tokens_->access_token;
    if (!refresh_) return lead_refresh(lock);
    // The waiter keeps its own reference, because the leader empties refresh_ and another refresh
    // may fill it before this thread wakes.
    const std::shared_ptr<Refresh> under_way = refresh_;
    refresh_done_.wait(lock, [&] { return under_way->done; });
    if (under_way->failure) throw AppError(*under_way->failure);
    if (under_way->access_token) return *under_way->access_token;
    // That refresh ended with no outcome to share (out of memory): try anew.
  }
}

// Expects the lock held and tokens_ filled, and returns or throws with the lock released. Setting
// refresh_ before the unlock makes later callers wait instead of starting a second refresh. The
// lock must be free during the request also because store_tokens takes the same mutex.
std::string OAuthClient::lead_refresh(std::unique_lock<std::mutex>& tokens_lock) {
  const auto refresh = std::make_shared<Refresh>();
  refresh_ = refresh;
  // Copied while locked, as a sign-in may replace tokens_ during the request.
  const std::string refresh_token = tokens_->refresh_token;
  tokens_lock.unlock();  // not held across the request: valid tokens stay readable

  // However the refresh ends, those who wait for it learn that it is over.
  struct Announce {
    OAuthClient& client;
    std::unique_lock<std::mutex>& lock;
    Refresh& refresh;
    // Runs after the outcome was written, on return and on throw alike. Waiters read the outcome
    // only once they see done under the mutex, so the leader can write it without the lock.
    ~Announce() {
      lock.lock();
      refresh.done = true;
      client.refresh_.reset();
      lock.unlock();
      client.refresh_done_.notify_all();
    }
  } announce{*this, tokens_lock, *refresh};
  try {
    refresh->access_token = refresh_tokens(refresh_token);
    return *refresh->access_token;
  } catch (const AppError& error) {
    refresh->failure = error;
    throw;
  }
}

std::string OAuthClient::refresh_tokens(const std::string& refresh_token) {
  const net::FormPairs request = {
      {"client_id", config_.client_id},
      {"grant_type", "refresh_token"},
      {"refresh_token", refresh_token},
  };
  return store_tokens(request_tokens(request));
}

std::string OAuthClient::store_tokens(const TokenResponse& response) {
  // Lifetime counts from the arrival of the response: received at 1000 s with expires_in 300, the
  // token expires at 1300 s and is refreshed from 1298 s on.
  StoredTokens stored{response.refresh_token, response.access_token,
                      expiry_after(clock_(), response.expires_in)};
  std::lock_guard lock(tokens_mutex_);
  tokens_ = std::move(stored);
  return tokens_->access_token;
}

TokenResponse OAuthClient::request_tokens(const net::FormPairs& fields) {
  const std::string& failed = config_.login_failed_code;
  const net::Request request{net::Method::Post, config_.token_url, {}, or_app_error(failed, [&] {
                               return token_body(fields);
                             })};
  const net::Response response = net::or_network_error(failed, [&] { return http_.send(request); });
  // Any other status, even another 2xx, is a failure, and its body is not parsed as tokens.
  if (response.status != 200) throw net::status_error(failed, response);
  return or_app_error(failed, [&] { return parse_token_response(response.body); });
}

net::Body OAuthClient::token_body(const net::FormPairs& fields) const {
  if (config_.token_content_type == TokenContentType::FormUrlEncoded) {
    return net::form_body(fields);
  }
  // The ordered variant keeps the members in the order of the fields; the plain json type would
  // sort them by key.
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  for (const auto& [key, value] : fields) object[key] = value;
  return net::json_body(object.dump());
}

std::shared_ptr<OAuthClient> new_oauth_client(OAuthConfig config, net::HttpClient http,
                                              MonotonicClock clock) {
  return std::make_shared<OAuthClient>(std::move(config), std::move(http), std::move(clock));
}

}  // namespace quillbay::oauth
