// The OAuth client against the fake identity provider: the code exchange,
// the checks of the callback, the cached token with its two-second margin,
// and the refresh, one at a time.
#include "oauth/oauth_client.h"

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <set>
#include <thread>
#include <vector>

#include "abaninja/login/login_settings.h"
#include "fakes/fake_abaninja_idp.h"
#include "net/http_client.h"
#include "oauth/oauth_config.h"
#include "oauth/support.h"

namespace quillbay::oauth {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using testing::app_error_of;
using testing::LogCapture;
using testing::ManualClock;

// The provider's registration and the client's configuration both take these two values, and the
// callback addresses are built from web_base, so all three have to change together.
constexpr const char* web_base = "http://127.0.0.1:9";
constexpr const char* api_base = "http://127.0.0.1:9";

// GoogleTest builds a new fixture for each test, so issued tokens, recorded requests and the
// clock's position do not carry over between tests. Clients are locals of the test body and thus
// go before the clock and provider they were made with.
class OAuthClientTest : public ::testing::Test {
 protected:
  // The provider is started here, before make_client asks it for its base URL.
  OAuthClientTest() : idp_(fakes::abaninja_registration(web_base, api_base)) { idp_.start(); }

  // Each call gives a separate client that has yet to sign in, on the shared clock and provider.
  // The timeout runs in real time, not on the manual clock: 500 ms keeps the tests with a hanging
  // provider short.
  std::shared_ptr<OAuthClient> make_client(
      TokenContentType encoding = TokenContentType::FormUrlEncoded,
      milliseconds request_timeout = milliseconds(500)) {
    OAuthConfig config =
        abaninja::login::abaninja_oauth_config(idp_.base_url(), web_base, api_base);
    config.token_content_type = encoding;
    net::HttpClientOptions options;
    options.total_timeout = request_timeout;
    return new_oauth_client(config, net::HttpClient(options), clock_.clock());
  }

  // The callback address of a completed sign-in for the pending session.
  std::string callback_for(const OAuthRedirectSession& session, const std::string& extra = "") {
    // The code is granted for this session's challenge, so the session must have been started
    // first. The values travel in the fragment, not the query, and session_state is an additional
    // key that must not be mistaken for state.
    return std::string(web_base) + "/oauthcb#state=" + session.state +
           "&session_state=7&code=" + idp_.grant_code(session.code_challenge) + extra;
  }

  // Runs the whole sign-in against the provider. The token's lifetime counts from the clock's
  // position at this call, so a test that needs a known expiry sets the clock beforehand.
  std::shared_ptr<OAuthClient> signed_in_client(milliseconds request_timeout = milliseconds(500)) {
    auto client = make_client(TokenContentType::FormUrlEncoded, request_timeout);
    client->complete_redirect(callback_for(client->start_redirect_session()));
    return client;
  }

  // Turns what the provider has noted so far into test failures, so it belongs after the last
  // request of a test.
  void expect_no_problems() {
    for (const auto& problem : idp_.problems()) ADD_FAILURE() << problem;
  }

  LogCapture log_;
  ManualClock clock_;
  fakes::FakeAbaninjaIdp idp_;
};

TEST_F(OAuthClientTest, ExchangesTheCodeWithTheVerifierAndHandsOutTheToken) {
  auto client = make_client();
  const OAuthRedirectSession session = client->start_redirect_session();
  const std::string token = client->complete_redirect(callback_for(session));

  // Comparing the whole list also proves that the exchange issued exactly one token.
  EXPECT_EQ(idp_.tokens()->issued(), std::vector<std::string>{token});
  const auto exchange = idp_.requests(fakes::IdpStep::CodeGrant);
  ASSERT_EQ(exchange.size(), 1u);
  EXPECT_EQ(exchange[0].header("Content-Type"), "application/x-www-form-urlencoded");
  // The comparison covers order as well as content. The code is taken from the request itself, so
  // this checks its key and position but not its value; the test with the percent-encoded code
  // compares the value.
  EXPECT_EQ(exchange[0].form, (fakes::Pairs{{"client_id", "rpymzwwz-hipra"},
                                            {"redirect_uri", std::string(web_base) + "/oauthcb"},
                                            {"code", exchange[0].form[2].second},
                                            {"code_verifier", session.code_verifier},
                                            {"grant_type", "authorization_code"}}));
  EXPECT_EQ(client->get_access_token(), token);
  EXPECT_EQ(client->access_token(), token);
  EXPECT_EQ(idp_.requests().size(), 1u);  // a valid token costs no request
  expect_no_problems();
}

TEST_F(OAuthClientTest, SendsTheSameFieldsAsJsonWhenConfigured) {
  auto client = make_client(TokenContentType::Json);
  const OAuthRedirectSession session = client->start_redirect_session();
  client->complete_redirect(callback_for(session));
  // At 299 s the token is due for renewal, so the next call sends the refresh request examined
  // below.
  clock_.advance(seconds(299));
  client->get_access_token();

  const auto exchange = idp_.requests(fakes::IdpStep::CodeGrant).at(0);
  EXPECT_EQ(exchange.header("Content-Type"), "application/json");
  // rfind with position 0 can match only at the start, so this is a prefix check that fixes the
  // first fields and their order.
  EXPECT_EQ(exchange.body.rfind(R"({"client_id":"rpymzwwz-hipra","redirect_uri":)", 0), 0u);
  // The closing brace in the searched text makes grant_type the last field of the body.
  EXPECT_NE(exchange.body.find(R"("code_verifier":")" + session.code_verifier +
                               R"(","grant_type":"authorization_code"})"),
            std::string::npos);
  const auto refresh = idp_.requests(fakes::IdpStep::RefreshGrant).at(0);
  EXPECT_EQ(refresh.body.rfind(R"({"client_id":"rpymzwwz-hipra","grant_type":"refresh_token",)"
                               R"("refresh_token":")",
                               0),
            0u);
  expect_no_problems();
}

TEST_F(OAuthClientTest, AcceptsExtraKeysAndDecodesAPercentEncodedCode) {
  auto client = make_client();
  const OAuthRedirectSession session = client->start_redirect_session();
  const std::string code = idp_.grant_code(session.code_challenge);
  std::string encoded;
  // Only dots are escaped, so the test relies on granted codes containing at least one; otherwise
  // no decoding would take place.
  for (const char c : code) encoded += c == '.' ? std::string("%2E") : std::string(1, c);
  client->complete_redirect(std::string(web_base) + "/oauthcb#iss=x&state=" + session.state +
                            "&code=" + encoded + "&more=1");
  // Index 2 is the code's place in the exchange form. The provider must receive it with the dots
  // restored.
  EXPECT_EQ(idp_.requests(fakes::IdpStep::CodeGrant).at(0).form[2].second, code);
  expect_no_problems();
}

TEST_F(OAuthClientTest, OnlyTheLatestRedirectSessionCountsAndItIsUsedOnce) {
  auto client = make_client();
  const OAuthRedirectSession first = client->start_redirect_session();
  // Starting again replaces the pending session, so the first one's state no longer fits.
  const OAuthRedirectSession second = client->start_redirect_session();

  EXPECT_EQ(app_error_of([&] { client->complete_redirect(callback_for(first)); }).code(),
            "abaninja/login-failed");
  EXPECT_TRUE(log_.contains("login-failed: Redirect state does not fit session state"));
  // The mismatch just before has already used up the pending session. Even the callback with the
  // right state therefore finds none, and neither attempt reaches the provider.
  EXPECT_EQ(app_error_of([&] { client->complete_redirect(callback_for(second)); }).code(),
            "abaninja/login-failed");
  EXPECT_TRUE(log_.contains("login-failed: There's no active redirect session"));
  EXPECT_EQ(idp_.count(fakes::IdpStep::CodeGrant), 0u);
}

TEST_F(OAuthClientTest, AnUnreadableCallbackKeepsTheSessionPending) {
  struct Case {
    std::string callback;
    std::string logged;
  };
  auto client = make_client();
  const OAuthRedirectSession session = client->start_redirect_session();
  const std::string state = "state=" + session.state;
  // These rows fail while the callback is still being read, before its state is compared, which is
  // why the session survives them, unlike after a state mismatch. They cover an unusable address,
  // values in the query, missing and repeated fields, and a broken escape.
  const Case cases[] = {
      {"/oauthcb#" + state + "&code=c", "login-failed: UrlError"},
      {"ftp://127.0.0.1/oauthcb#" + state + "&code=c", "login-failed: UrlError"},
      {std::string(web_base) + "/oauthcb?" + state + "&code=c",
       "login-failed: Redirect uri didn't have any fragment"},
      {std::string(web_base) + "/oauthcb#" + state, "login-failed: missing field `code`"},
      {std::string(web_base) + "/oauthcb#code=c", "login-failed: missing field `state`"},
      {std::string(web_base) + "/oauthcb#" + state + "&code=c&code=c",
       "login-failed: duplicate field `code`"},
      {std::string(web_base) + "/oauthcb#" + state + "&code=%G1", "login-failed: FormDecodeError"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(app_error_of([&] { client->complete_redirect(c.callback); }).code(),
              "abaninja/login-failed")
        << c.callback;
    // The error code is the same for all rows; only the log tells the causes apart.
    EXPECT_TRUE(log_.contains(c.logged)) << c.logged;
  }
  EXPECT_EQ(idp_.requests().size(), 0u);
  // The original session still completes after all the refused callbacks, which proves that none
  // of them consumed it.
  EXPECT_NO_THROW(client->complete_redirect(callback_for(session)));
}

TEST_F(OAuthClientTest, AFailedExchangeKeepsNoTokensAndEndsTheSession) {
  struct Case {
    const char* name;
    fakes::IdpFault fault;
    const char* code;
  };
  // Even status 201 counts as a failure. The hanging provider is the one case with a different
  // code, because the request runs into its timeout instead of getting a bad answer.
  const Case cases[] = {
      {"status 500", {.status = 500}, "abaninja/login-failed"},
      {"status 201", {.status = 201}, "abaninja/login-failed"},
      {"no refresh_token", {.no_refresh_token = true}, "abaninja/login-failed"},
      {"expires_in as text", {.expires_in_as_text = true}, "abaninja/login-failed"},
      {"key given twice", {.duplicate_key = true}, "abaninja/login-failed"},
      {"malformed JSON", {.malformed_json = true}, "abaninja/login-failed"},
      {"body cut short", {.cut_body = true}, "abaninja/login-failed"},
      {"no answer", {.hang = true}, "shared/network-issues"},
  };
  for (const Case& c : cases) {
    idp_.set_fault(fakes::IdpStep::CodeGrant, c.fault);
    auto client = make_client();
    const OAuthRedirectSession session = client->start_redirect_session();
    // Built once and used twice, so the second attempt below repeats exactly the same state and
    // code.
    const std::string callback = callback_for(session);
    EXPECT_EQ(app_error_of([&] { client->complete_redirect(callback); }).code(), c.code) << c.name;
    // No token from a partly usable answer may be kept, for instance one that lacked only its
    // refresh token.
    EXPECT_EQ(app_error_of([&] { client->get_access_token(); }).code(), "abaninja/login-required")
        << c.name;
    // The session is spent even when the exchange failed on the network, so the user has to start
    // a new sign-in.
    EXPECT_EQ(app_error_of([&] { client->complete_redirect(callback); }).code(),
              "abaninja/login-failed")
        << c.name;
    idp_.release_hung();
  }
  EXPECT_TRUE(log_.contains("login-required: User is not signed in"));
}

TEST_F(OAuthClientTest, RefreshesWithinTwoSecondsOfExpiry) {
  struct Case {
    std::uint64_t lifetime;
    std::chrono::nanoseconds advance;
    bool refreshes;
  };
  // With a lifetime of 300 s, advancing 297.999 s leaves 2.001 s and the token is reused, while
  // 298 s leaves exactly 2 s and it is renewed. Lifetimes of 2 and 0 are due at once. The largest
  // lifetime must not wrap round to an early expiry; its advance of 3,000,000,000 s is 3e18 ns,
  // which still fits a signed 64-bit count.
  const Case cases[] = {
      {300, milliseconds(297'999), false},  // 2.001 s left
      {300, seconds(298), true},            // exactly 2 s left
      {300, seconds(400), true},
      {2, seconds(0), true},
      {0, seconds(0), true},
      {18446744073709551615u, seconds(3'000'000'000), false},  // held at the clock's end
  };
  for (const Case& c : cases) {
    idp_.set_token_lifetime(c.lifetime);
    // The reset comes before the sign-in, since the expiry is worked out from the time at which
    // the token arrives.
    clock_.set(seconds(0));
    auto client = signed_in_client();
    const std::string first = idp_.tokens()->issued().back();
    clock_.advance(c.advance);
    // The provider's count runs on across the rows, so each row compares against its own starting
    // value.
    const std::size_t before = idp_.count(fakes::IdpStep::RefreshGrant);
    const std::string token = client->get_access_token();
    EXPECT_EQ(idp_.count(fakes::IdpStep::RefreshGrant) - before, c.refreshes ? 1u : 0u)
        << c.lifetime;
    EXPECT_EQ(token == first, !c.refreshes) << c.lifetime;
    EXPECT_EQ(token, idp_.tokens()->issued().back());
  }
  expect_no_problems();
}

TEST_F(OAuthClientTest, AFailedRefreshChangesNothing) {
  auto client = signed_in_client();
  const std::string token = idp_.tokens()->issued().back();

  // Faults and codes are matched by index and must grow together: the loop's length comes from the
  // faults alone.
  const fakes::IdpFault faults[] = {{.status = 400}, {.no_refresh_token = true}, {.hang = true}};
  const char* codes[] = {"abaninja/login-failed", "abaninja/login-failed", "shared/network-issues"};
  for (std::size_t i = 0; i < std::size(faults); ++i) {
    idp_.set_fault(fakes::IdpStep::RefreshGrant, faults[i]);
    // Each round moves the clock back to 299 s, because the end of the round before left it at 100
    // s, where no refresh is due.
    clock_.set(seconds(299));
    EXPECT_EQ(app_error_of([&] { client->get_access_token(); }).code(), codes[i]);
    idp_.release_hung();
    clock_.set(seconds(100));  // the old token is still held and still valid
    EXPECT_EQ(client->get_access_token(), token);
  }
  // Every attempt sent the same refresh token: none was replaced.
  const auto refreshes = idp_.requests(fakes::IdpStep::RefreshGrant);
  // One request per fault: a failed refresh is not repeated on its own, and the calls at 100 s
  // were answered from the held token.
  ASSERT_EQ(refreshes.size(), std::size(faults));
  for (const auto& request : refreshes) EXPECT_EQ(request.form, refreshes[0].form);

  idp_.clear_faults();
  clock_.set(seconds(299));
  const std::string fresh = client->get_access_token();
  // After three failures the kept refresh token still works, so the user need not sign in again.
  EXPECT_NE(fresh, token);
  // The released hung request may still be answered after this refresh, so
  // the fresh token need not be the provider's last one: it must be one it issued.
  EXPECT_TRUE(idp_.token_validator()(fresh));
  expect_no_problems();
}

TEST_F(OAuthClientTest, RefreshBodyHoldsItsThreeFieldsInOrder) {
  auto client = signed_in_client();
  clock_.set(seconds(298));
  client->get_access_token();
  const auto refresh = idp_.requests(fakes::IdpStep::RefreshGrant).at(0);
  ASSERT_EQ(refresh.form.size(), 3u);
  EXPECT_EQ(refresh.form[0], (std::pair<std::string, std::string>{"client_id", "rpymzwwz-hipra"}));
  EXPECT_EQ(refresh.form[1], (std::pair<std::string, std::string>{"grant_type", "refresh_token"}));
  EXPECT_EQ(refresh.form[2].first, "refresh_token");
  // The client names itself by client_id in the form; no Authorization header goes with it.
  EXPECT_TRUE(refresh.header("Authorization").empty());
  expect_no_problems();
}

// Polls `done` until it holds; false when it never does (a guard, not a measure).
bool eventually(const std::function<bool()>& done) {
  // With at least 1 ms per round the limit is 20 s or more. The check after the loop still counts
  // a condition that came true during the last sleep.
  for (int i = 0; i < 20'000; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(milliseconds(1));
  }
  return done();
}

// Callers that need a fresh token while a refresh runs wait for it and share
// its outcome: one request, whatever the number of callers.
TEST_F(OAuthClientTest, ConcurrentCallersShareOneRefresh) {
  // The second round repeats the scene with a refresh that fails, as waiting callers must share an
  // error just as they share a token.
  for (const bool fails : {false, true}) {
    // The request is held open while the other callers arrive, so the usual 500 ms could expire
    // first and change the outcome.
    auto client = signed_in_client(seconds(20));
    fakes::IdpFault gate{.hang = true};
    if (fails) gate.status = 500;
    idp_.set_fault(fakes::IdpStep::RefreshGrant, gate);
    clock_.set(seconds(299));
    const std::size_t before = idp_.count(fakes::IdpStep::RefreshGrant);

    std::vector<std::future<std::string>> callers;
    const auto call = [&] {
      // The async policy is needed: a deferred call would run only at get(), and no two callers
      // would overlap. Errors are turned into text so that tokens and failures can be compared in
      // one set.
      return std::async(std::launch::async, [&]() -> std::string {
        try {
          return client->get_access_token();
        } catch (const AppError& error) {
          return "error " + error.code();
        }
      });
    };
    callers.push_back(call());
    // The first caller's request must have reached the provider before the others start, so that
    // they meet a refresh already under way.
    ASSERT_TRUE(idp_.wait_for(fakes::IdpStep::RefreshGrant, before + 1, seconds(5)));
    const std::size_t readings = clock_.readings();  // the leader's is among them
    for (int i = 0; i < 7; ++i) callers.push_back(call());
    // A caller reads the clock under the token lock and keeps that lock until
    // it waits, so seven more readings are seven callers that wait.
    ASSERT_TRUE(eventually([&] { return clock_.readings() >= readings + 7; })) << fails;
    idp_.release_hung();

    std::set<std::string> outcomes;
    // get() waits for each caller to finish, so the request count below is final. Eight equal
    // outcomes collapse into one set entry.
    for (auto& caller : callers) outcomes.insert(caller.get());
    EXPECT_EQ(idp_.count(fakes::IdpStep::RefreshGrant) - before, 1u) << fails;
    ASSERT_EQ(outcomes.size(), 1u) << fails;
    EXPECT_EQ(*outcomes.begin(),
              fails ? "error abaninja/login-failed" : idp_.tokens()->issued().back());
    idp_.clear_faults();
    // The next round signs in anew, and its token has to expire 299 s later as in this one, so the
    // clock returns to zero first.
    clock_.set(seconds(0));
  }
}

}  // namespace
}  // namespace quillbay::oauth
