// Sign-in with a probed token kept in the keyring, silent sign-in, sign-out.
#include "swidoc/sign_in.h"

#include <future>
#include <thread>

#include "swidoc/support.h"

namespace quillbay {
namespace {

using fakes::SwidocAnswer;
using testing::bad_token;
using testing::error_code;
using testing::good_token;

class SwidocSignIn : public testing::SwidocFixture {};

// The body decides and not the status: "{}" is accepted with 200 and with 500. Accepted are an
// absent or null error, and DOCUMENT_NOT_FOUND in exactly that spelling with a message beside it.
// A result that is not null, a repeated key or a body that does not parse refuses the token.
TEST_F(SwidocSignIn, ProbeAnswersDecideWhetherTheTokenIsAccepted) {
  struct Case {
    const char* name;
    SwidocAnswer answer;
    std::string expected;  // "none": accepted
  };
  // Accepted when whole. Its first 20 characters end inside the key "errorCode", which makes the
  // "cut JSON" case.
  const std::string not_found =
      R"({"error":{"errorCode":"DOCUMENT_NOT_FOUND","errorMessage":"no such"}})";
  SwidocAnswer cut = SwidocAnswer::text(404, not_found);
  cut.cut_after = 12;
  const Case cases[] = {
      {"empty object, 200", SwidocAnswer::text(200, "{}"), "none"},
      {"empty object, 500", SwidocAnswer::text(500, "{}"), "none"},
      {"null error, 403", SwidocAnswer::text(403, R"({"error":null})"), "none"},
      {"null result", SwidocAnswer::text(200, R"({"result":null})"), "none"},
      {"array form", SwidocAnswer::text(200, "[null,null]"), "none"},
      {"not found, 404", SwidocAnswer::text(404, not_found), "none"},
      {"unknown keys", SwidocAnswer::text(200, R"({"status":"ok","error":null})"), "none"},
      {"key refused", SwidocAnswer::error(401, "FAILED_TO_VALIDATE_API_KEY"),
       "swidoc/token-invalid"},
      {"not found in lower case", SwidocAnswer::error(404, "document_not_found"),
       "swidoc/token-invalid"},
      {"html page", SwidocAnswer::text(502, "<html><body>Bad gateway</body></html>", "text/html"),
       "swidoc/token-invalid"},
      {"a result", SwidocAnswer::text(200, R"({"result":{}})"), "swidoc/token-invalid"},
      {"error without message",
       SwidocAnswer::text(404, R"({"error":{"errorCode":"DOCUMENT_NOT_FOUND"}})"),
       "swidoc/token-invalid"},
      {"key given twice", SwidocAnswer::text(200, R"({"error":null,"error":null})"),
       "swidoc/token-invalid"},
      {"array too short", SwidocAnswer::text(200, "[null]"), "swidoc/token-invalid"},
      {"empty body", SwidocAnswer::text(200, ""), "swidoc/token-invalid"},
      {"cut JSON", SwidocAnswer::text(200, not_found.substr(0, 20)), "swidoc/token-invalid"},
      {"connection dropped in the body", cut, "swidoc/token-invalid"},
  };
  for (const Case& c : cases) {
    // Clears what the case before left in memory and in the keyring, so a refused token is seen to
    // leave both empty.
    swidoc::sign_out(state_);
    fake_.script_probe(c.answer);
    // bad_token is used even where the sign-in should succeed, so the scripted answer is what gets
    // it accepted.
    EXPECT_EQ(error_code([&] { swidoc::sign_in(state_, bad_token); }), c.expected) << c.name;
    const bool accepted = c.expected == "none";
    EXPECT_EQ(state_.current_token(),
              accepted ? std::optional<std::string>(bad_token) : std::nullopt)
        << c.name;
    EXPECT_EQ(stored_token(), accepted ? std::optional<std::string>(bad_token) : std::nullopt)
        << c.name;
  }
}

TEST_F(SwidocSignIn, SendsOneBearerProbeForTheFixedDocument) {
  swidoc::sign_in(state_, good_token);
  const auto requests = fake_.requests();
  // Exactly one request: the token is stored without a second call to the service.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].path, "/api/v1/documents/Ff2a5s5qwr33a");
  EXPECT_EQ(requests[0].authorization, std::string("Bearer ") + good_token);
  EXPECT_EQ(requests[0].body, "");
  EXPECT_EQ(stored_token(), good_token);
}

TEST_F(SwidocSignIn, AFailedSignInKeepsTheEarlierToken) {
  swidoc::sign_in(state_, good_token);
  // The peer's message may quote the token: it must not reach the log.
  fake_.script_probe(
      SwidocAnswer::json(401, {{"error",
                                {{"errorCode", "FAILED_TO_VALIDATE_API_KEY"},
                                 {"errorMessage", std::string("unknown key ") + bad_token}}}}));
  EXPECT_EQ(error_code([&] { swidoc::sign_in(state_, bad_token); }), "swidoc/token-invalid");
  // The new token replaces the old one after its probe succeeds, so a refusal leaves both memory
  // and keyring as they were.
  EXPECT_EQ(state_.current_token(), good_token);
  EXPECT_EQ(stored_token(), good_token);
  // The closing brace right after the code shows that the peer's errorMessage was left out of the
  // entry.
  EXPECT_NE(
      log_text().find("token-invalid: ResponseError { errorCode: \"FAILED_TO_VALIDATE_API_KEY\" }"),
      std::string::npos);
}

TEST_F(SwidocSignIn, ATokenWithAControlCharacterIsRefusedBeforeAnythingIsSent) {
  // A line break would end the Authorization header and begin another one. The last text is given
  // its length, 5, because it holds a zero byte and would otherwise stop at "tok".
  for (const std::string& token :
       {std::string(good_token) + "\n", std::string("tok\r\nX-Evil: 1"), std::string("tok\tgood"),
        std::string("tok\x7f"), std::string("tok\0x", 5)}) {
    EXPECT_EQ(error_code([&] { swidoc::sign_in(state_, token); }), "swidoc/token-invalid");
  }
  // The refusal has the same code as a refused probe, so the empty request list is what shows that
  // the check comes first.
  EXPECT_TRUE(fake_.requests().empty());
  EXPECT_EQ(state_.current_token(), std::nullopt);
  EXPECT_EQ(stored_token(), std::nullopt);
}

TEST_F(SwidocSignIn, NoAnswerIsANetworkIssue) {
  // Started and stopped again to get an address where nothing listens; the address is read while
  // the server is still up.
  fakes::FakeSwidoc closed;
  closed.start();
  const std::string base = closed.base_url();
  closed.stop();
  const swidoc::SwidocState refused(base, store_, testing::quick_http_options());
  EXPECT_EQ(error_code([&] { swidoc::sign_in(refused, good_token); }), "shared/network-issues");

  SwidocAnswer hang = SwidocAnswer::text(404, "{}");
  // Longer than the quick options let the client wait, so the request ends by timeout and not by
  // the answer "{}", which would be accepted.
  hang.delay = std::chrono::seconds(5);
  fake_.script_probe(hang);
  EXPECT_EQ(error_code([&] { swidoc::sign_in(state_, good_token); }), "shared/network-issues");
  // Neither a refused connection nor a timeout counts as a verdict on the token, and nothing is
  // stored.
  EXPECT_EQ(stored_token(), std::nullopt);
  // The URL of the request is not in the message.
  EXPECT_EQ(log_text().find("127.0.0.1"), std::string::npos) << log_text();
}

TEST_F(SwidocSignIn, SilentSignInRestoresTheStoredTokenWithoutAsking) {
  // With an empty keyring there is nothing to restore, and the result is false.
  EXPECT_FALSE(swidoc::silent_sign_in(restarted()));
  swidoc::sign_in(state_, good_token);

  const auto after_restart = restarted();
  // The new state begins without a token, so the one found after the silent sign-in came from the
  // keyring.
  EXPECT_EQ(after_restart.current_token(), std::nullopt);
  EXPECT_TRUE(swidoc::silent_sign_in(after_restart));
  EXPECT_EQ(after_restart.current_token(), good_token);
  EXPECT_EQ(fake_.requests().size(), 1u);  // the sign-in's probe only
}

TEST_F(SwidocSignIn, SilentSignInSkipsAStoredTokenThatCannotBeSent) {
  // Written from outside, past the check that sign_in makes, so silent sign-in has to check what
  // it reads as well.
  keyring_.secret_tool_store(std::string(lib::identifier), "swidoc", "tok\nbroken");
  EXPECT_FALSE(swidoc::silent_sign_in(state_));
  EXPECT_EQ(state_.current_token(), std::nullopt);
}

TEST_F(SwidocSignIn, SignOutForgetsTheTokenInMemoryAndInTheStore) {
  // Signing out with no token anywhere must not throw.
  swidoc::sign_out(state_);  // nothing stored yet
  swidoc::sign_in(state_, good_token);
  swidoc::sign_out(state_);
  EXPECT_EQ(state_.current_token(), std::nullopt);
  EXPECT_EQ(stored_token(), std::nullopt);
  // A fresh state finds nothing either, so the sign-out holds after a restart.
  EXPECT_FALSE(swidoc::silent_sign_in(restarted()));
}

TEST_F(SwidocSignIn, WithoutARunningKeyringTheSignInHoldsForThisRunOnly) {
  {
    // The daemon is down until the end of this block and runs again for the checks after it.
    testing::KeyringStopped stopped;
    // A failed write to the keyring is logged as an error but does not fail the sign-in; the token
    // is kept in memory.
    EXPECT_EQ(error_code([&] { swidoc::sign_in(state_, good_token); }), "none");
    EXPECT_EQ(state_.current_token(), good_token);
    EXPECT_NE(log_text().find(
                  "[ERROR][quillbay::shared] keyring-failed: CredentialError { operation: write"),
              std::string::npos)
        << log_text();
    // Silent sign-in fails quietly and leaves the token in memory.
    EXPECT_FALSE(swidoc::silent_sign_in(state_));
    EXPECT_EQ(state_.current_token(), good_token);
    // Sign-out does not fail either: memory is cleared and the entry that could not be removed is
    // logged as a warning.
    EXPECT_EQ(error_code([&] { swidoc::sign_out(state_); }), "none");
    EXPECT_EQ(state_.current_token(), std::nullopt);
    EXPECT_NE(log_text().find("[WARN][quillbay::swidoc] the stored token could not be removed"),
              std::string::npos);
    // Leaves a token in memory when the daemon comes back, so the checks below show that it is not
    // written to the keyring afterwards.
    swidoc::sign_in(state_, good_token);
  }
  EXPECT_EQ(stored_token(), std::nullopt);
  EXPECT_FALSE(swidoc::silent_sign_in(restarted()));
}

// A sign-out that comes while a sign-in waits for its probe is the last
// word: no token is left, in the store or in memory.
TEST_F(SwidocSignIn, ASignOutDuringASignInLeavesNoToken) {
  SwidocAnswer slow = SwidocAnswer::error(404, "DOCUMENT_NOT_FOUND");
  // Leaves half a second between the probe's arrival and its answer, in which the sign-out has to
  // fall.
  slow.delay = std::chrono::milliseconds(500);
  fake_.script_probe(slow);
  std::string sign_in_code;
  std::thread sign_in(
      [&] { sign_in_code = error_code([&] { swidoc::sign_in(state_, good_token); }); });
  // Waits up to 10 s (2000 times 5 ms) for the probe to reach the fake. Signing out sooner could
  // come before the sign-in has begun, and the token would then rightly stay.
  for (int i = 0; i < 2000 && fake_.requests().empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  swidoc::sign_out(state_);
  sign_in.join();

  // The sign-in reports success, since its probe was accepted, yet its token is not kept. The code
  // is written by the other thread and may be read only after the join.
  EXPECT_EQ(sign_in_code, "none");
  EXPECT_EQ(state_.current_token(), std::nullopt);
  EXPECT_EQ(stored_token(), std::nullopt);
}

// A peer that answers the probe a byte at a time holds up that sign-in only:
// silent sign-in and sign-out go on meanwhile, and the sign-out has the last
// word.
TEST_F(SwidocSignIn, ATricklingProbeHoldsUpNeitherSilentSignInNorSignOut) {
  // Puts a token in the keyring for silent sign-in to restore. Its probe is the first request,
  // which is why the loop below waits for a second.
  swidoc::sign_in(state_, good_token);
  // No limit on the whole request, as in the product: the trickle keeps the
  // transfer from counting as stalled.
  net::HttpClientOptions options = testing::quick_http_options();
  options.total_timeout.reset();
  // A new state on the same keyring: it has no token in memory, so silent sign-in must read the
  // stored one while the probe is still running.
  const swidoc::SwidocState state(fake_.base_url(), store_, options);
  SwidocAnswer trickle = SwidocAnswer::error(404, "DOCUMENT_NOT_FOUND");
  trickle.trickle = std::chrono::milliseconds(200);
  fake_.script_probe(trickle);

  auto sign_in = std::async(std::launch::async,
                            [&] { return error_code([&] { swidoc::sign_in(state, bad_token); }); });
  for (int i = 0; i < 2000 && fake_.requests().size() < 2; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(fake_.requests().size(), 2u);
  // Run in this order on a thread of their own, so that a wait for the probe shows as a timeout
  // below and does not hang the test.
  auto others = std::async(std::launch::async, [&] {
    const bool restored = swidoc::silent_sign_in(state);
    swidoc::sign_out(state);
    return restored;
  });
  // Only a guard against waiting for ever: the trickle would last 15 s.
  EXPECT_EQ(others.wait_for(std::chrono::seconds(10)), std::future_status::ready)
      << "silent sign-in or sign-out waited for the probe";
  // Must come before the get() calls: it ends the trickle and frees whatever still waits for it.
  fake_.stop();  // the peer hangs up mid-answer
  EXPECT_TRUE(others.get());
  // The answer broke off before it was complete, which counts as a refused token and not as a
  // network issue.
  EXPECT_EQ(sign_in.get(), "swidoc/token-invalid");
  // The restored good_token went with the sign-out, and the sign-in that ended later put nothing
  // back.
  EXPECT_EQ(state.current_token(), std::nullopt);
  EXPECT_EQ(stored_token(), std::nullopt);
}

}  // namespace
}  // namespace quillbay
