// The web sign-in against the fake identity provider: both roads to
// SignedIn, what each failure leaves behind, where credentials may go, and
// a provider that does not answer.
#include <future>

#include "abaninja_login/support.h"

namespace quillbay::abaninja::login::testing {
namespace {

using fakes::IdpFault;
using fakes::IdpStep;

TEST_F(SignInTest, SignsInWithoutACodeAndHoldsAnAcceptedToken) {
  EXPECT_FALSE(signed_in());
  EXPECT_EQ(sign_in(anna, anna_password), SignInOutcome::Done);
  EXPECT_TRUE(signed_in());

  const auto guard = state().lock();
  ASSERT_NE(guard->signed_in(), nullptr);
  const std::string token = guard->signed_in()->oauth->get_access_token();
  EXPECT_TRUE(idp.token_validator()(token));
  EXPECT_FALSE(idp.token_validator()("at-never-issued"));

  const auto requests = idp.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].step, IdpStep::AuthPage);
  EXPECT_EQ(requests[1].step, IdpStep::Credentials);
  EXPECT_EQ(requests[1].body, "username=anna%40muster.ch&password=Geheim-123");
  EXPECT_EQ(requests[2].step, IdpStep::CodeGrant);
  // The verifier goes into the code exchange only, never into the authorization request.
  const std::string verifier = requests[2].form.at(3).second;
  EXPECT_EQ(requests[2].form.at(3).first, "code_verifier");
  EXPECT_EQ(requests[0].target.find(verifier), std::string::npos);
  // The session's cookie and browser headers go with every later request.
  const std::string cookie = requests[1].cookies.at("AUTH_SESSION_ID");
  EXPECT_EQ(requests[2].cookies.at("AUTH_SESSION_ID"), cookie);
  for (const auto& request : requests) {
    EXPECT_EQ(request.header("Origin"), "null");
    EXPECT_EQ(request.header("User-Agent"), browser_agent);
  }
  // A pause before the credentials and one after the 302, before the exchange.
  const auto paused = pauses();
  ASSERT_EQ(paused.size(), 2u);
  EXPECT_EQ(paused[0].length, milliseconds(100));
  EXPECT_EQ(paused[0].requests_before, 1u);
  EXPECT_EQ(paused[1].requests_before, 2u);
  expect_no_problems();
}

// Follows the long road: the credentials lead to a code page, a wrong code leads to that page
// again, and the right one completes the sign-in on the same session.
TEST_F(SignInTest, SignsInWithACodeAfterAWrongOne) {
  EXPECT_EQ(sign_in(otto, otto_password), SignInOutcome::Otp);
  EXPECT_FALSE(signed_in());
  EXPECT_TRUE(awaits_code());

  // Differs from the right code by the leading space alone, so trimming it anywhere would sign in
  // and fail the next check.
  const std::string wrong = std::string(" ") + otto_code;  // sent as typed, not trimmed
  EXPECT_EQ(otp_error(wrong), "abaninja/otp-invalid");
  EXPECT_TRUE(log.contains("otp-invalid: OTP Submit returned 200"));
  EXPECT_TRUE(awaits_code());
  EXPECT_NO_THROW(abaninja_otp(state(), otto_code));
  EXPECT_TRUE(signed_in());

  const auto codes = idp.requests(IdpStep::Otp);
  ASSERT_EQ(codes.size(), 2u);
  // The form's button value goes along with the code, and the leading space arrives unchanged.
  EXPECT_EQ(codes[0].form, (fakes::Pairs{{"otp", wrong}, {"login", "Anmelden"}}));
  // The second code went to the form of the re-rendered page (the provider
  // refuses a stale one) with the session's cookie.
  EXPECT_NE(codes[0].target, codes[1].target);
  EXPECT_EQ(codes[1].cookies.at("AUTH_SESSION_ID"),
            idp.requests(IdpStep::Credentials).at(0).cookies.at("AUTH_SESSION_ID"));
  // The wrong code did not set off a token exchange; the one counted belongs to the right code.
  EXPECT_EQ(idp.count(IdpStep::CodeGrant), 1u);
  // No pause before a code is posted; one after the final 302.
  const auto paused = pauses();
  ASSERT_EQ(paused.size(), 2u);
  EXPECT_EQ(paused[0].requests_before, 1u);
  // Four requests by then: the page, the credentials, the wrong code and the right one.
  EXPECT_EQ(paused[1].requests_before, 4u);
  expect_no_problems();
}

// Takes the road with a wrong and a right code once more, since each page on it has to be decoded
// before its form can be read.
TEST_F(SignInTest, ReadsPagesServedInIso88591) {
  idp.serve_latin1_pages(true);
  EXPECT_EQ(sign_in(otto, otto_password), SignInOutcome::Otp);
  EXPECT_EQ(otp_error("111111"), "abaninja/otp-invalid");
  EXPECT_NO_THROW(abaninja_otp(state(), otto_code));
  EXPECT_TRUE(signed_in());
  expect_no_problems();
}

// Reaching the code page is enough to drop the earlier sign-in: between the two steps nobody is
// signed in, even though the new sign-in is not complete.
TEST_F(SignInTest, ASignInThatAsksForACodeEndsTheEarlierSignIn) {
  ASSERT_EQ(sign_in(anna, anna_password), SignInOutcome::Done);
  ASSERT_EQ(sign_in(otto, otto_password), SignInOutcome::Otp);
  EXPECT_FALSE(signed_in());
  abaninja_otp(state(), otto_code);
  EXPECT_TRUE(signed_in());
}

TEST_F(SignInTest, AFailedSignInLeavesTheStateAsItWas) {
  struct Case {
    const char* name;
    IdpStep step;
    IdpFault fault;
    const char* code;
    const char* password = anna_password;
  };
  const std::string page_without_form = "<html><body><p>Wartung</p></body></html>";
  const std::string two_code_fields =
      "<form action=\"" + idp.base_url() + "/x\"><input id=\"otp\"><input id=\"otp\"></form>";
  const std::string callback = std::string(web_base) + "/oauthcb";
  const std::string followed = idp.base_url() + "/followed";
  std::string oversized = "<form action=\"" + idp.base_url() + "/x\"></form>";
  oversized.resize(256 * 1024 + 1, ' ');
  const Case cases[] = {
      {"auth page 500", IdpStep::AuthPage, {.status = 500}, "abaninja/login-failed"},
      {"auth page without a form",
       IdpStep::AuthPage,
       {.body = page_without_form},
       "abaninja/login-failed"},
      {"auth page cut short", IdpStep::AuthPage, {.cut_body = true}, "abaninja/login-failed"},
      {"oversized auth page", IdpStep::AuthPage, {.body = oversized}, "abaninja/login-failed"},
      {"wrong password", IdpStep::Other, {}, "abaninja/login-invalid", "falsch"},
      {"credentials page with two code fields",
       IdpStep::Credentials,
       {.status = 200, .body = two_code_fields},
       "abaninja/login-invalid"},
      {"credentials page without a form",
       IdpStep::Credentials,
       {.status = 200, .body = page_without_form},
       "abaninja/login-failed"},
      {"credentials 303",
       IdpStep::Credentials,
       {.status = 303, .location = followed},
       "abaninja/login-failed"},
      {"credentials 301",
       IdpStep::Credentials,
       {.status = 301, .location = followed},
       "abaninja/login-failed"},
      {"302 without Location",
       IdpStep::Credentials,
       {.no_location = true},
       "abaninja/login-failed"},
      {"302 with a wrong state",
       IdpStep::Credentials,
       {.wrong_state = true},
       "abaninja/login-failed"},
      {"302 without code", IdpStep::Credentials, {.missing_code = true}, "abaninja/login-failed"},
      {"302 with code twice",
       IdpStep::Credentials,
       {.duplicate_code = true},
       "abaninja/login-failed"},
      {"302 to a relative address",
       IdpStep::Credentials,
       {.location = "/oauthcb#state=s&code=c"},
       "abaninja/login-failed"},
      {"302 without fragment",
       IdpStep::Credentials,
       {.location = callback},
       "abaninja/login-failed"},
      {"302 with a byte outside ASCII",
       IdpStep::Credentials,
       {.location = callback + "#state=\xc3\xa9&code=c"},
       "abaninja/login-failed"},
      {"code refused", IdpStep::CodeGrant, {.status = 400}, "abaninja/login-failed"},
      {"token without refresh_token",
       IdpStep::CodeGrant,
       {.no_refresh_token = true},
       "abaninja/login-failed"},
      {"expires_in as text",
       IdpStep::CodeGrant,
       {.expires_in_as_text = true},
       "abaninja/login-failed"},
      {"token with a key twice",
       IdpStep::CodeGrant,
       {.duplicate_key = true},
       "abaninja/login-failed"},
      {"malformed token", IdpStep::CodeGrant, {.malformed_json = true}, "abaninja/login-failed"},
      {"no answer to the credentials",
       IdpStep::Credentials,
       {.hang = true},
       "shared/network-issues"},
      {"no answer from the token endpoint",
       IdpStep::CodeGrant,
       {.hang = true},
       "shared/network-issues"},
  };
  ASSERT_EQ(sign_in(anna, anna_password), SignInOutcome::Done);
  const oauth::OAuthClient* before = oauth_client();
  for (const Case& c : cases) {
    idp.set_fault(c.step, c.fault);
    EXPECT_EQ(sign_in_error(anna, c.password), c.code) << c.name;
    EXPECT_TRUE(signed_in()) << c.name;
    EXPECT_EQ(oauth_client(), before) << c.name;
    idp.clear_faults();
    idp.release_hung();
  }
  EXPECT_EQ(idp.count(IdpStep::Other), 0u);  // no redirect was followed
  EXPECT_TRUE(log.contains("login-invalid: Credentials submit returned 200"));
  EXPECT_TRUE(log.contains("login-failed: Could not find form[action] value in DOM!"));
  EXPECT_TRUE(log.contains("login-failed: Redirect state does not fit session state"));
  EXPECT_TRUE(log.contains("login-failed: Redirect uri didn't have any fragment"));
  EXPECT_TRUE(log.contains("login-failed: Redirect answer has no Location header"));
  EXPECT_TRUE(
      log.contains("login-failed: HttpError { kind: Body, status: 200, cause: the "
                   "answer's body is larger than 262144 bytes }"));
}

// The waiting session outlives both a refused password and a page that could not be fetched. That
// otto's code still works at the end shows that his form target was kept too, not just the session
// object.
TEST_F(SignInTest, AFailedSignInKeepsTheSessionThatAwaitsACode) {
  ASSERT_EQ(sign_in(otto, otto_password), SignInOutcome::Otp);
  EXPECT_EQ(sign_in_error(anna, "falsch"), "abaninja/login-invalid");
  idp.set_fault(IdpStep::AuthPage, {.status = 503});
  EXPECT_EQ(sign_in_error(anna, anna_password), "abaninja/login-failed");
  idp.clear_faults();
  EXPECT_TRUE(awaits_code());
  abaninja_otp(state(), otto_code);
  EXPECT_TRUE(signed_in());
}

// The page decides where the form goes, so its action is checked before the credentials are sent.
// Scheme, host and port must all match the provider's.
TEST_F(SignInTest, CredentialsGoOnlyToTheProvidersOrigin) {
  const Elsewhere elsewhere;
  // The last colon starts the port, as in ":8080"; the first one belongs to the scheme.
  const std::string port = idp.base_url().substr(idp.base_url().rfind(':'));
  // In order: another port, another scheme, another name for the same machine, a relative address,
  // an empty one and one that is not a web address. The relative one is refused rather than
  // resolved against the page.
  const std::string actions[] = {
      elsewhere.base_url() + "/realms/common/login-actions/authenticate",
      "https://127.0.0.1" + port + "/realms/common/login-actions/authenticate",
      "http://localhost" + port + "/realms/common/login-actions/authenticate",
      "/realms/common/login-actions/authenticate",
      "",
      "javascript:alert(1)",
  };
  for (const std::string& action : actions) {
    idp.set_fault(IdpStep::AuthPage, {.body = "<form action=\"" + action + "\"></form>"});
    EXPECT_EQ(sign_in_error(anna, anna_password), "abaninja/login-failed") << action;
  }
  EXPECT_EQ(elsewhere.hits(), 0);
  // Nothing reached the provider either: a refused action ends the sign-in before a second request
  // is made.
  EXPECT_EQ(idp.count(IdpStep::Credentials), 0u);
  EXPECT_FALSE(signed_in());
  EXPECT_TRUE(log.contains("login-failed: Form action is not on the identity provider's origin"));
}

// The same rule for the second step, with a code page whose form points elsewhere.
TEST_F(SignInTest, CodesGoOnlyToTheProvidersOrigin) {
  const Elsewhere elsewhere;
  idp.set_fault(IdpStep::Credentials, {.body = "<form action=\"" + elsewhere.base_url() +
                                               "/otp\"><input id=\"otp\"></form>"});
  // Still ends in Otp, because the target is checked when the code is about to be sent and not
  // when the page is read.
  ASSERT_EQ(sign_in(otto, otto_password), SignInOutcome::Otp);
  idp.clear_faults();
  EXPECT_EQ(otp_error(otto_code), "abaninja/login-failed");
  EXPECT_EQ(elsewhere.hits(), 0);
  // The pending action was used up: the next code has nowhere to go.
  EXPECT_EQ(otp_error(otto_code), "abaninja/login-failed");
  EXPECT_TRUE(log.contains("login-failed: Could not find form[action] value from previous invoke"));
  EXPECT_EQ(idp.count(IdpStep::Otp), 0u);
}

// Covers two states without a waiting session: before any sign-in and after a completed one. The
// latter must survive the stray code, and the provider must see no further request.
TEST_F(SignInTest, ACodeWithoutAWaitingSessionSendsNothing) {
  EXPECT_EQ(otp_error(otto_code), "abaninja/login-failed");
  ASSERT_EQ(sign_in(anna, anna_password), SignInOutcome::Done);
  const std::size_t sent = idp.requests().size();
  EXPECT_EQ(otp_error(otto_code), "abaninja/login-failed");
  EXPECT_TRUE(signed_in());
  EXPECT_EQ(idp.requests().size(), sent);
  EXPECT_TRUE(log.contains("login-failed: Abaninja redirect session is not here anymore"));
}

// A code step takes the form's target with it, and only a new page brings another. After these
// failures the session therefore still waits but has nowhere to send a code, so the way on is a
// new sign-in. A merely wrong code is different, since its answer is a fresh page.
TEST_F(SignInTest, AFailedCodeStepLeavesTheSessionWaitingWithoutATarget) {
  struct Case {
    const char* name;
    IdpStep step;
    IdpFault fault;
    const char* code;
  };
  const Case cases[] = {
      {"no answer", IdpStep::Otp, {.hang = true}, "shared/network-issues"},
      {"status 500", IdpStep::Otp, {.status = 500}, "abaninja/login-failed"},
      {"page without a form",
       IdpStep::Otp,
       {.status = 200, .body = "<p>Sitzung abgelaufen</p>"},
       "abaninja/login-failed"},
      {"302 with a wrong state", IdpStep::Otp, {.wrong_state = true}, "abaninja/login-failed"},
      {"code refused", IdpStep::CodeGrant, {.status = 400}, "abaninja/login-failed"},
  };
  for (const Case& c : cases) {
    // Needed in each round, because the round before has left a session without a target.
    ASSERT_EQ(sign_in(otto, otto_password), SignInOutcome::Otp) << c.name;
    idp.set_fault(c.step, c.fault);
    EXPECT_EQ(otp_error(otto_code), c.code) << c.name;
    idp.clear_faults();
    idp.release_hung();
    // Counted after the faults are gone, so the second code fails through the missing target and
    // not through the provider. The unchanged count proves that nothing was sent.
    const std::size_t sent = idp.requests().size();
    EXPECT_EQ(otp_error(otto_code), "abaninja/login-failed") << c.name;
    EXPECT_EQ(idp.requests().size(), sent) << c.name;
    EXPECT_TRUE(awaits_code()) << c.name;
    EXPECT_FALSE(signed_in()) << c.name;
  }
  // A new sign-in starts over.
  ASSERT_EQ(sign_in(otto, otto_password), SignInOutcome::Otp);
  abaninja_otp(state(), otto_code);
  EXPECT_TRUE(signed_in());
}

// Lets the provider hang at the three steps in turn. The request time-out of 400 ms has to end
// each attempt, and the same state must serve the next one.
TEST_F(SignInTest, AProviderThatDoesNotAnswerEndsInATimeOutAndFreesTheState) {
  for (const IdpStep step : {IdpStep::AuthPage, IdpStep::Credentials, IdpStep::CodeGrant}) {
    idp.set_fault(step, {.hang = true});
    EXPECT_EQ(sign_in_error(anna, anna_password), "shared/network-issues");
    // signed_in() takes the lock itself, so it would block here if the failed sign-in still held
    // it.
    EXPECT_FALSE(signed_in());  // the lock is free again
    idp.clear_faults();
    idp.release_hung();
  }
  // A body that stops after the answer began is the sign-in's own failure.
  idp.set_fault(IdpStep::AuthPage, {.cut_body = true});
  EXPECT_EQ(sign_in_error(anna, anna_password), "abaninja/login-failed");
  idp.clear_faults();
  // The state needs no repair after four failures; a plain sign-in succeeds.
  EXPECT_EQ(sign_in(anna, anna_password), SignInOutcome::Done);
}

TEST_F(SignInTest, AProviderThatCannotBeReachedIsANetworkIssue) {
  idp.stop();
  // The state is built here, after the stop, so base_url() has to give the old address even then.
  // A refused connection gets the same code as a time-out.
  EXPECT_EQ(sign_in_error(anna, anna_password), "shared/network-issues");
  EXPECT_FALSE(signed_in());
}

// The state stays locked for the whole sign-in, including the time spent waiting for the provider.
// Two other callers on their own threads must therefore wait and then see its result.
TEST_F(SignInTest, OtherCallersWaitForARunningSignIn) {
  // The usual 400 ms could end the held request while the test is still looking at the waiting
  // callers.
  use_request_timeout(seconds(20));
  idp.set_fault(IdpStep::Credentials, {.hang = true});
  auto running = std::async(std::launch::async, [&] { return sign_in(anna, anna_password); });
  // Once the credentials have arrived, the sign-in surely holds the lock and the shared state has
  // been built. Without this wait the other threads could get there first.
  ASSERT_TRUE(idp.wait_for(IdpStep::Credentials, 1, seconds(10)));

  auto asked = std::async(std::launch::async, [&] { return signed_in(); });
  auto code = std::async(std::launch::async, [&] { return otp_error(otto_code); });
  EXPECT_EQ(asked.wait_for(milliseconds(150)), std::future_status::timeout);
  // Only polls: the 150 ms spent on the first caller have passed for this one as well.
  EXPECT_EQ(code.wait_for(milliseconds(0)), std::future_status::timeout);
  idp.release_hung();

  EXPECT_EQ(running.get(), SignInOutcome::Done);
  EXPECT_TRUE(asked.get());  // answered only once the sign-in had ended
  // The sign-in ended without asking for a code, so no session is waiting for one. Run before it,
  // this call would have failed with the same code, which is why the wait above is checked as
  // well.
  EXPECT_EQ(code.get(), "abaninja/login-failed");
}

// The refresh happens inside get_access_token() once the clock has moved. It must come from the
// same HTTP client as the sign-in, which shows in the browser header and the session cookie it
// carries.
TEST_F(SignInTest, TheSignedInClientRefreshesThroughTheSessionsClient) {
  ASSERT_EQ(sign_in(anna, anna_password), SignInOutcome::Done);
  // The newest token issued so far, kept to show that the later one is a different one.
  const std::string first = idp.tokens()->issued().back();
  clock.advance(seconds(299));
  const auto guard = state().lock();
  const std::string fresh = guard->signed_in()->oauth->get_access_token();
  EXPECT_NE(fresh, first);
  const auto refresh = idp.requests(IdpStep::RefreshGrant).at(0);
  EXPECT_EQ(refresh.header("User-Agent"), browser_agent);
  EXPECT_EQ(refresh.cookies.count("AUTH_SESSION_ID"), 1u);
  expect_no_problems();
}

}  // namespace
}  // namespace quillbay::abaninja::login::testing
