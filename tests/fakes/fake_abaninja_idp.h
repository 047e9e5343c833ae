#pragma once
// A stand-in for AbaNinja's identity provider on 127.0.0.1: the OpenID
// Connect authorization page, the credentials form, the one-time-code form
// (with a session cookie), the 302 to the web app's callback with the code in
// its fragment, and the token endpoint with the code and refresh grants.
//
// It checks what the real provider checks (its client registration, the
// order of the query and of the form fields, the session cookie, the current
// form of the session, the PKCE verifier against the challenge, single use of
// a code) and what the client is meant to send (Origin, User-Agent, no
// Authorization on token requests). A request that breaks a rule is answered
// 400 and noted in problems(). Faults can be set per step.
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "fakes/served.h"

namespace quillbay::fakes {

using Pairs = std::vector<std::pair<std::string, std::string>>;

struct IdpAccount {
  std::string username;
  std::string password;
  std::optional<std::string> otp;  // none: no one-time code is asked for
};

// The client as registered at the provider.
struct IdpClientRegistration {
  std::string client_id = "rpymzwwz-hipra";
  std::string redirect_uri;
  std::string scope;
};

// AbaNinja's web-app client for these bases (scheme and host, no trailing slash).
IdpClientRegistration abaninja_registration(const std::string& web_base,
                                            const std::string& api_base);

enum class IdpStep { AuthPage, Credentials, Otp, CodeGrant, RefreshGrant, Other };

// What goes wrong at one step. Unset fields change nothing.
struct IdpFault {
  std::optional<int> status{};        // answer with this status instead
  std::optional<std::string> body{};  // answer with this body instead
  std::optional<std::string> content_type{};
  std::chrono::milliseconds delay{0};  // before the answer
  bool hang = false;                   // no answer until release_hung() or stop()
  bool cut_body = false;               // announce twice the body, send half, close

  // The 302 to the callback (Credentials or Otp).
  bool no_location = false;
  std::optional<std::string> location{};  // instead of the callback address
  bool wrong_state = false;
  bool missing_code = false;
  bool duplicate_code = false;

  // The token answer (CodeGrant or RefreshGrant).
  bool no_refresh_token = false;
  bool expires_in_as_text = false;
  bool duplicate_key = false;  // access_token given twice
  bool malformed_json = false;
};

// One request as it arrived.
struct IdpRequest {
  IdpStep step = IdpStep::Other;
  std::string method;
  std::string path;
  std::string target;  // path and query as sent
  Pairs query;         // decoded, in order
  Pairs form;          // the decoded form body, in order
  std::string body;
  httplib::Headers headers;
  std::map<std::string, std::string> cookies;

  std::string header(const std::string& name) const;
};

// The access tokens that the provider issued; the fake web API accepts exactly
// these. Shared, so that it outlives the provider if need be.
class IdpTokenRegistry {
 public:
  void issue(const std::string& access_token);
  bool valid(const std::string& access_token) const;
  void revoke_all();
  std::vector<std::string> issued() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> issued_;
  std::set<std::string> valid_;
};

class FakeAbaninjaIdp {
 public:
  explicit FakeAbaninjaIdp(IdpClientRegistration registration);
  ~FakeAbaninjaIdp();
  FakeAbaninjaIdp(const FakeAbaninjaIdp&) = delete;
  FakeAbaninjaIdp& operator=(const FakeAbaninjaIdp&) = delete;

  // Listens on 127.0.0.1 (port 0: any free port); returns the port.
  int start(int port = 0);
  // http://127.0.0.1:PORT
  std::string base_url() const;
  // Releases hung requests and ends the server; also done by the destructor.
  void stop();

  void add_account(IdpAccount account);
  // Served in ISO-8859-1 (with that charset named), with non-ASCII text.
  void serve_latin1_pages(bool on);
  // The expires_in of the tokens issued from now on.
  void set_token_lifetime(std::uint64_t seconds);

  void set_fault(IdpStep step, IdpFault fault);
  void clear_faults();
  // Lets hung requests go on as if they had not hung.
  void release_hung();

  std::vector<IdpRequest> requests() const;
  std::vector<IdpRequest> requests(IdpStep step) const;
  std::size_t count(IdpStep step) const;
  // Waits until `count` requests of the step have arrived.
  bool wait_for(IdpStep step, std::size_t count, std::chrono::milliseconds limit) const;
  // The rules that requests broke; empty when the client behaved.
  std::vector<std::string> problems() const;

  // An authorization code for the registered callback, as if a user had
  // signed in through the pages with this PKCE challenge.
  std::string grant_code(const std::string& code_challenge);

  // Refresh grants fail from now on (the provider's session ended).
  void revoke_refresh_tokens();
  std::shared_ptr<IdpTokenRegistry> tokens() const { return tokens_; }
  // True for an access token that this provider issued and has not revoked.
  std::function<bool(const std::string&)> token_validator() const;

 private:
  struct Session;
  struct AuthCode;

  void route();
  void handle(IdpStep step, const httplib::Request& req, httplib::Response& res);
  void auth_page(const IdpRequest& request, httplib::Response& res);
  void credentials(const IdpRequest& request, httplib::Response& res, const IdpFault& fault);
  void one_time_code(const IdpRequest& request, httplib::Response& res, const IdpFault& fault);
  void token(const IdpRequest& request, httplib::Response& res, const IdpFault& fault);
  void code_grant(const IdpRequest& request, httplib::Response& res, const IdpFault& fault);
  void refresh_grant(const IdpRequest& request, httplib::Response& res, const IdpFault& fault);

  Session* session_of(const IdpRequest& request, httplib::Response& res);
  void redirect_to_callback(Session& session, httplib::Response& res, const IdpFault& fault);
  void issue_tokens(httplib::Response& res, const IdpFault& fault);
  void send_page(httplib::Response& res, const std::string& html);
  void refuse(httplib::Response& res, const std::string& problem);
  std::string action_url(Session& session, const std::string& execution);

  const IdpClientRegistration registration_;
  std::shared_ptr<IdpTokenRegistry> tokens_ = std::make_shared<IdpTokenRegistry>();

  Served served_{"the fake identity provider"};
  int port_ = 0;

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  bool stopping_ = false;
  std::uint64_t release_generation_ = 0;
  std::vector<IdpAccount> accounts_;
  bool latin1_ = false;
  std::uint64_t token_lifetime_ = 300;
  std::map<IdpStep, IdpFault> faults_;
  std::vector<IdpRequest> log_;
  std::vector<std::string> problems_;
  std::map<std::string, std::unique_ptr<Session>> sessions_;  // by cookie
  std::map<std::string, std::unique_ptr<AuthCode>> codes_;
  std::set<std::string> refresh_tokens_;
};

}  // namespace quillbay::fakes
