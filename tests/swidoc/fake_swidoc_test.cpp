// The fake Swidoc refuses uploads that the real service would not read.
#include "fakes/fake_swidoc.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include "net/http_client.h"

namespace quillbay {
namespace {

// Compact and with its keys in the order the fake asks for, so the cases below that use it differ
// from a good upload elsewhere.
const std::string metadata =
    R"({"fileName":"a.pdf","filePath":"AbaNinja/T/2024/Journal","description":"d","tags":["AbaNinja"],)"
    R"("archiveDuration":null,"searchAttributes":[{"name":"Account","value":"T"}]})";

TEST(FakeSwidoc, ChecksHeadersKeyOrderCompactnessAndBase64) {
  struct Case {
    const char* name;
    std::string content_type;
    std::string body;
    bool accepted;
  };
  // "JVBERg==" is Base64 for the four bytes "%PDF", which need two padding signs; the case without
  // them is refused. In the line-break case \n stays a JSON escape inside the raw string, so the
  // body is valid JSON and the break appears only in the decoded text. The space after
  // "fileContent": is all that makes the "not compact" body differ from the good one.
  const Case cases[] = {
      {"well formed", "application/json",
       R"({"fileContent":"JVBERg==","metadata":)" + metadata + "}", true},
      {"keys swapped", "application/json",
       R"({"metadata":)" + metadata + R"(,"fileContent":"JVBERg=="})", false},
      {"metadata keys out of order", "application/json",
       R"({"fileContent":"","metadata":{"filePath":"p","fileName":"a","description":"d","tags":[],)"
       R"("archiveDuration":null,"searchAttributes":[]}})",
       false},
      {"attribute keys swapped", "application/json",
       R"({"fileContent":"","metadata":{"fileName":"a","filePath":"p","description":"d","tags":[],)"
       R"("archiveDuration":1,"searchAttributes":[{"value":"T","name":"Account"}]}})",
       false},
      {"not compact", "application/json",
       R"({"fileContent": "JVBERg==","metadata":)" + metadata + "}", false},
      {"Base64 without padding", "application/json",
       R"({"fileContent":"JVBERg","metadata":)" + metadata + "}", false},
      {"Base64 with a line break", "application/json",
       R"({"fileContent":"JVBE\nRg==","metadata":)" + metadata + "}", false},
      {"not JSON content", "text/plain",
       R"({"fileContent":"JVBERg==","metadata":)" + metadata + "}", false},
  };
  fakes::FakeSwidoc fake;
  fake.accept_token("t");
  httplib::Client client("127.0.0.1", fake.start());
  // One fake serves all the cases, so uploads().back() is the upload just sent.
  for (const Case& c : cases) {
    const auto response = client.Post("/api/v1/documents", {{"Authorization", "Bearer t"}}, c.body,
                                      c.content_type.c_str());
    ASSERT_TRUE(response) << c.name;
    EXPECT_EQ(response->status, c.accepted ? 200 : 400) << c.name;
    // A refused upload is recorded too, along with what was wrong with it.
    EXPECT_EQ(fake.uploads().back().problems.empty(), c.accepted) << c.name;
  }
  // The first case is the well formed one; its content is kept decoded.
  EXPECT_EQ(fake.uploads().front().file_content, "%PDF");
}

// The probe is the token and nothing else: any other header of the
// client's is refused, whatever the token.
TEST(FakeSwidoc, RefusesAProbeThatCarriesMoreThanTheToken) {
  struct Case {
    const char* name;
    net::Headers headers;
    int status;
  };
  // 404 is the good outcome here: the probe was in order and the document does not exist. 400
  // means that the fake objected to the request itself.
  const Case cases[] = {
      {"the token alone", {{"Authorization", "Bearer t"}}, 404},
      {"a content type",
       {{"Authorization", "Bearer t"}, {"Content-Type", "application/json"}},
       400},
      {"a user agent", {{"Authorization", "Bearer t"}, {"User-Agent", "quillbay"}}, 400},
      {"an origin", {{"Authorization", "Bearer t"}, {"Origin", "null"}}, 400},
      {"cookies", {{"Authorization", "Bearer t"}, {"Cookie", "a=b"}}, 400},
      {"another Accept", {{"Authorization", "Bearer t"}, {"Accept", "application/json"}}, 400},
  };
  fakes::FakeSwidoc fake;
  fake.accept_token("t");
  fake.start();
  // Sent with the product's own client, so the first case also shows that this client adds no
  // header of its own that the fake refuses.
  const net::HttpClient client;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const net::Response response = client.send(
        {net::Method::Get, fake.base_url() + "/api/v1/documents/Ff2a5s5qwr33a", c.headers, {}});
    EXPECT_EQ(response.status, c.status);
    const std::vector<std::string> problems = fake.requests().back().problems;
    // The conditional avoids front() on an empty list, since the message is also built when
    // problems were expected and none came.
    EXPECT_EQ(problems.empty(), c.status == 404) << (problems.empty() ? "" : problems.front());
  }
}

}  // namespace
}  // namespace quillbay
