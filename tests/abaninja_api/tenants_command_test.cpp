/*
 * Runs tenants_of_signed_in on a state that starts signed out and gets a client only through
 * sign_in(). The tests cover the refusal without a client, the JSON given to the caller and a
 * failing request.
 */
#include "abaninja/api/tenants_command.h"

#include <gtest/gtest.h>

#include "abaninja_api/support.h"

namespace quillbay::abaninja::api {
namespace {

using fakes::FakeAbaninjaApi;
using testing::ApiTest;
using testing::app_error_of;

class TenantsCommandTest : public ApiTest {
 protected:
  TenantsCommandTest() : state(login::LoginSettings{}) {
    fake.add_company(tenant, FakeAbaninjaApi::tenant("c-1", "Filiale", "it-CH"));
  }
  // The OAuth member stays null, as the client takes its tokens from the fixture. The lock ends
  // with this statement, so the state is free for the command.
  void sign_in() { state.lock()->set(login::SignedIn{nullptr, client()}); }

  shell::Mutexed<AbaninjaState> state;
};

TEST_F(TenantsCommandTest, NeedsASignedInUserAndAsksNothingWithout) {
  EXPECT_EQ(app_error_of([&] { tenants_of_signed_in(state, "."); }).code(),
            "abaninja/login-required");
  EXPECT_TRUE(fake.requests().empty());
  EXPECT_NE(log_text().find("login-required: Abaninja user is not signed in"), std::string::npos)
      << log_text();
}

TEST_F(TenantsCommandTest, AnswersTheTenantsInTheirKeyOrder) {
  sign_in();
  // Comparing the dumped text pins the key order too. The locale it-CH comes out as the number 3.
  EXPECT_EQ(tenants_of_signed_in(state, ".").dump(),
            R"([{"uuid":"c-1","name":"Filiale","initials":null,"initials_color":null,)"
            R"("logo":null,"language":3}])");
  // Without a value the accounts are answered, not the companies.
  EXPECT_EQ(tenants_of_signed_in(state, std::nullopt).at(0).at("uuid"), tenant);
}

TEST_F(TenantsCommandTest, AFailureLeavesTheSignInAsItWas) {
  sign_in();
  fake.add_fault("/webapi/accounts", {.status = 500});
  EXPECT_EQ(app_error_of([&] { tenants_of_signed_in(state, std::nullopt); }).code(),
            "abaninja/get-tenants-failed");
  EXPECT_TRUE(state.lock()->is_signed_in());
}

}  // namespace
}  // namespace quillbay::abaninja::api
