// A completed sign-in serves the web-API client: its requests carry the
// tokens that the provider issued, refreshed when due, and a refresh that
// fails stops them before anything is sent.
#include <gtest/gtest.h>

#include "abaninja/api/tenants_command.h"
#include "abaninja/login/abaninja_state.h"
#include "abaninja/login/sign_in.h"
#include "fakes/fake_abaninja_api.h"
#include "fakes/fake_abaninja_idp.h"
#include "oauth/support.h"

namespace quillbay::abaninja::login {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// Connects two fakes, the web API and the identity provider, through one sign-in state. The calls
// run before the sign-in, after it, after a due refresh and after the refresh tokens were revoked.
TEST(SignedInApi, RequestsCarryTheProvidersTokensAndStopWhenNoneCanBeHad) {
  const quillbay::testing::LogCapture log;
  quillbay::testing::ManualClock clock;
  fakes::FakeAbaninjaApi api;
  // The API has to run first, because its address goes into the provider's registration and into
  // the settings.
  const std::string api_base = api.start().api_base;
  api.add_account(
      fakes::FakeAbaninjaApi::tenant("6c0e5a3e-1b2f-4a8e-9f3d-2b7c9d1e0a11", "Muster AG"));
  fakes::FakeAbaninjaIdp idp(fakes::abaninja_registration("http://127.0.0.1:9", api_base));
  idp.start();
  idp.add_account({"anna@muster.ch", "Geheim-123", std::nullopt});
  // Makes the fake API ask the provider about tokens, so a made-up one would not get through.
  api.set_token_validator(idp.token_validator());

  LoginSettings settings;
  settings.idp_base = idp.base_url();
  settings.web_base = "http://127.0.0.1:9";
  settings.api_base = api_base;
  settings.request_timeout = seconds(5);
  // Skips the sign-in's pauses; this test does not look at them.
  settings.pause = [](milliseconds) {};
  settings.clock = clock.clock();
  auto state = std::make_unique<shell::Mutexed<AbaninjaState>>(settings);

  // Without a sign-in the code is login-required, which sets it apart from the failed refresh
  // further down.
  EXPECT_EQ(quillbay::testing::app_error_of([&] {
              api::tenants_of_signed_in(*state, std::nullopt);
            }).code(),
            "abaninja/login-required");
  ASSERT_EQ(abaninja_sign_in(*state, "anna@muster.ch", "Geheim-123"), SignInOutcome::Done);
  EXPECT_EQ(api::tenants_of_signed_in(*state, std::nullopt).size(), 1u);

  clock.advance(seconds(299));
  EXPECT_EQ(api::tenants_of_signed_in(*state, std::nullopt).size(), 1u);
  EXPECT_EQ(idp.count(fakes::IdpStep::RefreshGrant), 1u);
  // The call after the jump used the refreshed token, not the one from the sign-in.
  EXPECT_EQ(api.requests().back().authorization, "Bearer " + idp.tokens()->issued().back());

  idp.revoke_refresh_tokens();
  // Makes the refreshed token due in its turn, so the next call must refresh and meets the revoked
  // token.
  clock.advance(seconds(299));
  const std::size_t sent = api.requests().size();
  EXPECT_EQ(quillbay::testing::app_error_of([&] {
              api::tenants_of_signed_in(*state, std::nullopt);
            }).code(),
            "abaninja/login-failed");
  // The failure came before the API was contacted: no request went out with an outdated token.
  EXPECT_EQ(api.requests().size(), sent);
  EXPECT_TRUE(abaninja_is_signed_in(*state));  // signed in, though no token can be had
  EXPECT_TRUE(api.violations().empty());
  // Ends the state while the clock and both fakes it was set up with still exist.
  state.reset();
}

}  // namespace
}  // namespace quillbay::abaninja::login
