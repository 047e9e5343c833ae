#include "abaninja/login/sign_in.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "abaninja/login/login_codes.h"
#include "abaninja/login/login_page.h"
#include "abaninja/login/page_text.h"
#include "domain/app_error.h"
#include "net/errors.h"
#include "net/form.h"
#include "net/url.h"

namespace quillbay::abaninja::login {
namespace {

constexpr std::string_view authorization_path = "/realms/common/protocol/openid-connect/auth";

// The state, nonce and code challenge come from the redirect session just started, so
// start_redirect_session must run before this. The values are form-encoded, so a redirect URI or a
// scope with spaces is fine as it stands.
std::string authorization_url(const LoginSettings& settings, const oauth::OAuthConfig& config,
                              const oauth::OAuthRedirectSession& redirect) {
  const net::FormPairs query = {
      {"client_id", config.client_id},
      {"redirect_uri", config.redirect_uri},
      {"state", redirect.state},
      {"response_mode", redirect.response_mode},
      {"response_type", redirect.response_type},
      {"scope", config.scope},
      {"nonce", redirect.nonce},
      {"code_challenge", redirect.code_challenge},
      {"code_challenge_method", redirect.code_challenge_method},
  };
  return settings.idp_base + std::string(authorization_path) + "?" + net::form_encode(query);
}

// A sign-in page is a few kilobytes. The HTML parser's time grows with the
// square of the nesting depth, so a page far beyond that could hold the
// sign-in (and its lock) for minutes: the transfer stops past this.
constexpr std::size_t max_page_bytes = 256 * 1024;

net::Response send(const LoginSession& session, net::Request request) {
  request.max_body_bytes = max_page_bytes;
  return net::or_network_error(login_failed_code, [&] { return session.http().send(request); });
}

// Credentials and codes go to the identity provider and nowhere else: a page
// that points its form at another origin (or at plain http where the
// provider speaks https) gets nothing.
void require_provider_origin(const LoginSettings& settings, const std::string& action) {
  // Parsing runs inside or_app_error, so a library exception over a malformed URL also ends as
  // login_failed_code before anything is sent.
  const bool same_origin = or_app_error(login_failed_code, [&] {
    return net::Url::parse(action).same_origin(net::Url::parse(settings.idp_base));
  });
  if (!same_origin) {
    throw new_app_error(login_failed_code, "Form action is not on the identity provider's origin");
  }
}

net::Response post_form(const LoginSession& session, const LoginSettings& settings,
                        const std::string& action, const net::FormPairs& fields) {
  // Must stay ahead of send: the credentials and the one-time code both leave through this method.
  require_provider_origin(settings, action);
  return send(session, net::Request{net::Method::Post, action, {}, net::form_body(fields)});
}

LoginPage read_page(const net::Response& answer) { return parse_login_page(page_text(answer)); }

bool is_visible_ascii_or_tab(std::string_view value) {
  return std::all_of(value.begin(), value.end(), [](char c) {
    // Without the cast, a signed char would make bytes from 0x80 up negative. Line breaks and 0x7F
    // are refused; an empty value passes.
    const auto byte = static_cast<unsigned char>(c);
    return byte == '\t' || (byte >= 0x20 && byte <= 0x7E);
  });
}

// The provider redirected to the web app's callback: the sign-in is complete.
void complete_sign_in(AbaninjaState& state, const net::Response& answer, LoginSession& session) {
  const LoginSettings& settings = state.settings();
  settings.pause_between_steps();
  finish_login(answer, session);
  // Reached only when finish_login did not throw, so a failed redirect leaves the previous state
  // in place. On the one-time-code path the session belongs to the state replaced here, so it must
  // not be used afterwards.
  state.set(new_signed_in(settings, session.oauth()));
}

}  // namespace

std::string_view outcome_text(SignInOutcome outcome) {
  return outcome == SignInOutcome::Otp ? "otp" : "done";
}

SignInOutcome abaninja_sign_in(shell::Mutexed<AbaninjaState>& shared, const std::string& username,
                               const std::string& password) {
  // Declared first and so released last. Other callers wait through the network calls and pauses,
  // and never see a half-finished sign-in.
  const auto state = shared.lock();
  const LoginSettings& settings = state->settings();
  // Stays local until a one-time code is needed; a throw before then destroys it and leaves the
  // shared state alone.
  std::unique_ptr<LoginSession> session = new_login_session(settings);
  const oauth::OAuthRedirectSession redirect =
      or_app_error(login_failed_code, [&] { return session->oauth()->start_redirect_session(); });

  const net::Request page_request{
      net::Method::Get, authorization_url(settings, session->oauth()->config(), redirect), {}, {}};
  const net::Response page = send(*session, page_request);
  if (page.status != 200) throw net::status_error(login_failed_code, page);
  const std::string action = read_page(page).form_action;

  settings.pause_between_steps();
  const net::Response answer =
      post_form(*session, settings, action, {{"username", username}, {"password", password}});
  if (answer.status == 302) {
    complete_sign_in(*state, answer, *session);
    return SignInOutcome::Done;
  }
  if (answer.status != 200) throw net::status_error(login_failed_code, answer);
  LoginPage next = read_page(answer);
  // A 200 without a one-time-code field is taken as refused credentials, hence login_invalid_code
  // and not login_failed_code.
  if (!next.has_otp) throw new_app_error(login_invalid_code, "Credentials submit returned 200");
  // The action must be stored before the session is moved into the state on the next line.
  session->set_pending_action(std::move(next.form_action));
  state->set(SigningIn{std::move(session)});
  return SignInOutcome::Otp;
}

void abaninja_otp(shell::Mutexed<AbaninjaState>& shared, const std::string& otp) {
  const auto state = shared.lock();
  LoginSession* session = state->login_session();
  if (session == nullptr) {
    throw new_app_error(login_failed_code, "Abaninja redirect session is not here anymore");
  }
  // The action is taken out for this one post; a 200 answer below supplies the next one.
  const std::optional<std::string> action = session->take_pending_action();
  if (!action) {
    throw new_app_error(login_failed_code,
                        "Could not find form[action] value from previous invoke");
  }
  const net::Response answer =
      post_form(*session, state->settings(), *action, {{"otp", otp}, {"login", "Anmelden"}});
  if (answer.status == 302) return complete_sign_in(*state, answer, *session);
  if (answer.status != 200) throw net::status_error(login_failed_code, answer);
  // Stored before the throw, so that the user can try another code on the new form. If the page
  // cannot be read, that error is thrown instead and no new action is stored.
  session->set_pending_action(read_page(answer).form_action);
  throw new_app_error(otp_invalid_code, "OTP Submit returned 200");
}

bool abaninja_is_signed_in(shell::Mutexed<AbaninjaState>& shared) {
  // The lock is a temporary that lives until the result has been computed.
  return shared.lock()->is_signed_in();
}

// Does not look at the status: the caller must already have seen a 302.
void finish_login(const net::Response& answer, LoginSession& session) {
  const std::optional<std::string> location = answer.headers.get("Location");
  if (!location) throw new_app_error(login_failed_code, "Redirect answer has no Location header");
  if (!is_visible_ascii_or_tab(*location)) {
    throw new_app_error(login_failed_code,
                        "ToStrError { Location holds a byte outside tab and visible ASCII }");
  }
  session.oauth()->complete_redirect(*location);
}

}  // namespace quillbay::abaninja::login
