// No secret of a sign-in reaches the log, whatever goes wrong on the way:
// not the password, the one-time code, a token, the verifier, a cookie, a
// header or a URL's query. (Analytics get the very message that is logged.)
#include <future>

#include "abaninja_login/support.h"

namespace quillbay::abaninja::login::testing {
namespace {

using fakes::IdpFault;
using fakes::IdpStep;

// Works in three stages: it drives sign-ins and refreshes into many failures, gathers the secrets
// that were really used from the fake's records, then searches the whole log for each of them.
TEST_F(SignInTest, NoSecretReachesTheLog) {
  const std::string wrong_password = "Falsch-Passwort-987";
  const std::string wrong_code = "000111";

  ASSERT_EQ(sign_in(otto, otto_password), SignInOutcome::Otp);
  EXPECT_EQ(otp_error(wrong_code), "abaninja/otp-invalid");
  idp.set_fault(IdpStep::Otp, {.status = 500});
  EXPECT_EQ(otp_error(otto_code), "abaninja/login-failed");
  idp.clear_faults();

  EXPECT_EQ(sign_in_error(anna, wrong_password), "abaninja/login-invalid");
  // Each entry breaks the sign-in at a different point: a bad status, no answer, a state that
  // doesn't match, a redirect with a control character as its code, and token answers that can't
  // be read.
  const std::pair<IdpStep, IdpFault> failures[] = {
      {IdpStep::Credentials, {.status = 500}},
      {IdpStep::Credentials, {.hang = true}},
      {IdpStep::Credentials, {.wrong_state = true}},
      {IdpStep::Credentials, {.location = std::string(web_base) + "/oauthcb#code=\x01"}},
      {IdpStep::CodeGrant, {.status = 400}},
      {IdpStep::CodeGrant, {.malformed_json = true}},
      {IdpStep::CodeGrant, {.duplicate_key = true}},
      {IdpStep::CodeGrant, {.cut_body = true}},
  };
  for (const auto& [step, fault] : failures) {
    idp.set_fault(step, fault);
    EXPECT_THROW(sign_in(anna, anna_password), AppError);
    idp.clear_faults();
    // The hung request is let go only after sign_in has given up on it, before the next round
    // starts.
    idp.release_hung();
  }

  ASSERT_EQ(sign_in(anna, anna_password), SignInOutcome::Done);
  // Held to the end of the test, because the reference below points into the guarded state.
  const auto guard = state().lock();
  oauth::OAuthClient& tokens = *guard->signed_in()->oauth;
  // Moves far enough that the next call has to refresh, which is where the two faults wait.
  clock.advance(seconds(299));
  idp.set_fault(IdpStep::RefreshGrant, {.status = 400});
  EXPECT_THROW(tokens.get_access_token(), AppError);
  idp.set_fault(IdpStep::RefreshGrant, {.malformed_json = true});
  EXPECT_THROW(tokens.get_access_token(), AppError);
  idp.clear_faults();
  // The failed refreshes must not have ended the session: this one succeeds.
  tokens.get_access_token();

  std::vector<std::string> secrets = {anna_password, otto_password, wrong_password, otto_code,
                                      wrong_code,    anna,          otto,           "Chrome/142"};
  // Gathered only now, after the last request, so that tokens from the refresh are included.
  for (const auto& token : idp.tokens()->issued()) secrets.push_back(token);
  for (const auto& request : idp.requests()) {
    for (const auto& [key, value] : request.query) {
      // These parameters are exempt by name. Any other counts as a secret, so a new parameter is
      // covered without a change here.
      if (key != "client_id" && key != "execution" && key != "response_mode" &&
          key != "response_type" && key != "code_challenge_method" && key != "redirect_uri" &&
          key != "scope") {
        secrets.push_back(value);
      }
    }
    for (const auto& [name, value] : request.cookies) secrets.push_back(value);
    for (const auto& [key, value] : request.form) {
      // Forms work the other way round, with only these fields taken. Passwords and codes typed by
      // the user are in the list already.
      if (key == "code" || key == "code_verifier" || key == "refresh_token") {
        secrets.push_back(value);
      }
    }
    if (const auto mark = request.target.find('?'); mark != std::string::npos) {
      secrets.push_back(request.target.substr(mark));
    }
  }

  const std::string text = log.text();
  for (const std::string& secret : secrets) {
    // An empty string is found in any text, so it would be reported as a leak.
    ASSERT_FALSE(secret.empty());
    EXPECT_EQ(text.find(secret), std::string::npos) << "logged: " << secret;
  }
  // The failures were logged, with what identifies them.
  EXPECT_NE(text.find("[quillbay::abaninja] otp-invalid: OTP Submit returned 200"),
            std::string::npos);
  EXPECT_NE(text.find("status: 500"), std::string::npos);
  // The closing quote right after the path shows that the URL was logged without its query.
  EXPECT_NE(text.find("/realms/common/login-actions/authenticate\""), std::string::npos);
  EXPECT_NE(text.find("[quillbay::shared] network-issues: "), std::string::npos);
  // Names the repeated field but not its value, which is a token.
  EXPECT_NE(text.find("login-failed: duplicate field `access_token`"), std::string::npos);
}

}  // namespace
}  // namespace quillbay::abaninja::login::testing
