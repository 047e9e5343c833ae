// The upload of one written document against the fake Swidoc.
#include "swidoc/upload.h"

#include <filesystem>
#include <fstream>

#include "swidoc/sign_in.h"
#include "swidoc/support.h"

namespace quillbay {
namespace {

using namespace std::chrono;
using domain::DocumentKind;
using domain::Language;
using domain::SwidocMode;
using fakes::SwidocAnswer;
using testing::error_code;
using testing::good_token;

constexpr const char* folder = "Muster AG/2024/Suppliers";

// Each test starts signed out, with one valid receipt already on disk and a configuration that
// archives. A test changes just the piece it is about: the file through write_file, the mode
// through config_.swidoc, or the token through sign_in.
class SwidocUpload : public testing::SwidocFixture {
 protected:
  SwidocUpload() {
    config_.language = Language::English;
    config_.tenant_id = "t-1";
    config_.tenant_name = "Muster AG";
    config_.range_from = 2024y / January / 1;
    config_.range_to = 2024y / December / 31;
    config_.destination = files_.path().string();
    config_.swidoc = SwidocMode::_10;

    document_.uuid = "u-1";
    document_.kind = DocumentKind::Receipt;
    document_.date = 2024y / March / 5;
    document_.file_name = "2024-03-05_B-12.pdf";
    document_.remote_id = "r-1";
    document_.number = "B-12";
    document_.receiver = "Papeterie Meier";
    document_.amount = 1234.5;
    document_.currency = "CHF";

    // path_ has to be set before write_file, which opens whatever path_ holds. pdf_ is ready by
    // then, since member initialisers run before this body.
    path_ = (files_.path() / document_.file_name).string();
    write_file(pdf_);
  }

  // Opening the stream truncates, so a second call replaces the earlier content. Binary mode keeps
  // the bytes exactly as given for the comparison with what the fake received.
  void write_file(const std::string& bytes) const {
    std::ofstream(path_, std::ios::binary) << bytes;
  }

  swidoc::client::UploadOutcome upload_now() const {
    return swidoc::upload_document(state_, config_, document_, path_, folder);
  }
  // Gives "none" when the upload succeeds, so comparing with an error code also fails on an
  // unexpected success.
  std::string upload_code() const {
    return error_code([&] { upload_now(); });
  }

  testing::TempDir files_;
  domain::DownloadConfig config_;
  domain::Document document_;
  std::string path_;
  // The length is passed because the text holds a zero byte. Built from the bare literal, the
  // string would end after the 9 bytes of the first line, and the test would no longer cover
  // binary content.
  std::string pdf_ = std::string("%PDF-1.7\n\x00\x01\xff binary\n%%EOF\n", 25);
};

TEST_F(SwidocUpload, SendsTheFileAndItsMetadataAndReturnsTheDocumentId) {
  swidoc::sign_in(state_, good_token);
  const auto outcome = upload_now();
  EXPECT_EQ(outcome.document_id, "fake-doc-1");

  const auto uploads = fake_.uploads();
  // Asserted rather than expected, because uploads[0] below needs an element.
  ASSERT_EQ(uploads.size(), 1u);
  const auto& seen = uploads[0];
  EXPECT_EQ(seen.path, "/api/v1/documents");
  EXPECT_EQ(seen.authorization, std::string("Bearer ") + good_token);
  EXPECT_EQ(seen.content_type, "application/json");
  // The streamed part is evaluated only when the expectation fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(seen.problems.empty()) << seen.problems.front();
  EXPECT_EQ(seen.file_content, pdf_);
  // Worked from the constructor's values: the date 2024-03-05 becomes "05.03.2024", the amount
  // 1234.5 becomes "1234.50 CHF", the kind Receipt becomes "Supplier receipts", and filePath is
  // "AbaNinja/" followed by `folder`. A braced list of pairs that start with a string turns into a
  // JSON object, other lists into arrays; searchAttributes is thus an array of name and value
  // objects.
  const nlohmann::ordered_json expected = {
      {"fileName", "2024-03-05_B-12.pdf"},
      {"filePath", "AbaNinja/Muster AG/2024/Suppliers"},
      {"description",
       "Muster AG - B-12 (Supplier receipts)\nDate: 05.03.2024\nRecipient: Papeterie Meier\n"
       "Amount: 1234.50 CHF"},
      {"tags", {"AbaNinja", "Muster AG", "2024", "Supplier receipts"}},
      {"archiveDuration", 316224000000},
      {"searchAttributes",
       {{{"name", "Account"}, {"value", "Muster AG"}},
        {{"name", "Date"}, {"value", "05.03.2024"}},
        {{"name", "Number"}, {"value", "B-12"}},
        {{"name", "Recipient"}, {"value", "Papeterie Meier"}},
        {{"name", "Amount"}, {"value", "1234.50 CHF"}}}},
  };
  EXPECT_EQ(seen.metadata, expected);
}

TEST_F(SwidocUpload, AnEmptyFileIsUploadedWithEmptyContent) {
  swidoc::sign_in(state_, good_token);
  write_file("");
  config_.swidoc = SwidocMode::Unlimited;
  EXPECT_EQ(upload_now().document_id, "fake-doc-1");
  const auto seen = fake_.uploads().at(0);
  EXPECT_EQ(seen.file_content, "");
  // Unlimited is sent as an explicit null, where the mode _10 of the test above gives a number.
  EXPECT_TRUE(seen.metadata->at("archiveDuration").is_null());
  // The raw body is searched to show that the key is sent with an empty string and not left out.
  EXPECT_NE(seen.body.find(R"("fileContent":"")"), std::string::npos);
}

// Pins how an answer is read. A text documentId in a 200 or 201 answer means uploaded, even beside
// "success":false or an error object. Error codes are matched exactly, including their case. With
// status 401, 409 or 500 the body no longer counts: the same text that means "archived" with 200
// is a failure with 409.
TEST_F(SwidocUpload, AnswersDecideTheOutcome) {
  struct Case {
    const char* name;
    SwidocAnswer answer;
    std::string expected;  // an error code, "uploaded" or "archived"
  };
  const std::string already =
      R"({"error":{"errorCode":"FILE_WAS_ALREADY_UPLOADED","errorMessage":"m"}})";
  SwidocAnswer hang = SwidocAnswer::uploaded("late");
  // Longer than the 3 seconds that quick_http_options allows for a whole transfer, so the client
  // gives up first.
  hang.delay = seconds(8);
  SwidocAnswer cut = SwidocAnswer::uploaded("cut-short-document");
  // The connection delivers only part of the body. That counts as a failed upload, unlike the
  // missing answer of `hang`, which counts as a network issue.
  cut.cut_after = 10;
  const Case cases[] = {
      {"uploaded", SwidocAnswer::uploaded("d-1"), "uploaded"},
      {"201 uploaded", SwidocAnswer::text(201, R"({"result":{"success":true,"documentId":"d-1"}})"),
       "uploaded"},
      {"success false",
       SwidocAnswer::text(200, R"({"result":{"success":false,"documentId":"d-1"}})"), "uploaded"},
      {"result and error",
       SwidocAnswer::text(200, R"({"result":{"success":true,"documentId":"d-1"},)"
                               R"("error":{"errorCode":"X","errorMessage":"m"}})"),
       "uploaded"},
      {"array forms", SwidocAnswer::text(200, R"([[true,"d-1"],null])"), "uploaded"},
      {"already uploaded", SwidocAnswer::text(200, already), "archived"},
      {"key refused", SwidocAnswer::error(200, "FAILED_TO_VALIDATE_API_KEY"),
       "swidoc/token-invalid"},
      {"other code", SwidocAnswer::error(200, "DOCUMENT_TOO_LARGE"), "swidoc/upload-failed"},
      {"code in lower case", SwidocAnswer::error(200, "file_was_already_uploaded"),
       "swidoc/upload-failed"},
      {"empty object", SwidocAnswer::text(200, "{}"), "swidoc/upload-failed"},
      {"no documentId", SwidocAnswer::text(200, R"({"result":{"success":true}})"),
       "swidoc/upload-failed"},
      {"documentId not text",
       SwidocAnswer::text(200, R"({"result":{"success":true,"documentId":7}})"),
       "swidoc/upload-failed"},
      {"invalid JSON", SwidocAnswer::text(200, "{\"result\":"), "swidoc/upload-failed"},
      {"html", SwidocAnswer::text(200, "<html></html>", "text/html"), "swidoc/upload-failed"},
      {"401 with a result",
       SwidocAnswer::text(401, R"({"result":{"success":true,"documentId":"d-1"}})"),
       "swidoc/upload-failed"},
      {"409 already uploaded", SwidocAnswer::text(409, already), "swidoc/upload-failed"},
      {"500", SwidocAnswer::text(500, "{}"), "swidoc/upload-failed"},
      {"body cut short", cut, "swidoc/upload-failed"},
      {"no answer in time", hang, "shared/network-issues"},
  };
  // One sign-in serves the whole table. The cases after "key refused" still expect upload results
  // and not "swidoc/token-required", so a refused key must leave the token in the state.
  swidoc::sign_in(state_, good_token);
  for (const Case& c : cases) {
    fake_.script_upload(c.answer);
    std::string outcome;
    try {
      const auto result = upload_now();
      outcome = result.already_archived() ? "archived" : "uploaded";
      if (!result.already_archived()) {
        // Every case that expects "uploaded" answers with "d-1", so one comparison covers them
        // all.
        EXPECT_EQ(result.document_id, "d-1") << c.name;
      }
    } catch (const AppError& error) {
      outcome = error.code();
    }
    EXPECT_EQ(outcome, c.expected) << c.name;
  }
}

// Nothing is scripted here: the fake itself has to recognise the second, identical upload.
TEST_F(SwidocUpload, TheFakeAnswersADuplicateAsAlreadyArchived) {
  swidoc::sign_in(state_, good_token);
  EXPECT_FALSE(upload_now().already_archived());
  EXPECT_TRUE(upload_now().already_archived());
}

// No token is set, yet the file error wins, so the file must be read before the token is looked
// up. A folder at the path gives the same code as a missing file.
TEST_F(SwidocUpload, AMissingFileIsReportedBeforeAMissingToken) {
  std::filesystem::remove(path_);
  EXPECT_EQ(upload_code(), "swidoc/file-not-found");
  std::filesystem::create_directory(path_);  // a folder where the file should be
  EXPECT_EQ(upload_code(), "swidoc/file-not-found");
  EXPECT_TRUE(fake_.requests().empty());
  // The message names the system's error, not the path.
  EXPECT_NE(log_text().find("file-not-found: Io { kind: generic, code: 2,"), std::string::npos)
      << log_text();
  EXPECT_EQ(log_text().find(files_.path().string()), std::string::npos) << log_text();
}

// Covers both ways to have no token: never signed in, and signed out again.
TEST_F(SwidocUpload, WithoutATokenNothingIsSent) {
  EXPECT_EQ(upload_code(), "swidoc/token-required");
  swidoc::sign_in(state_, good_token);
  swidoc::sign_out(state_);
  EXPECT_EQ(upload_code(), "swidoc/token-required");
  EXPECT_TRUE(fake_.uploads().empty());
  EXPECT_NE(log_text().find("token-required: Swidoc Token is not available"), std::string::npos);
}

// The token is valid, so the refusal comes from the mode alone, before any request.
TEST_F(SwidocUpload, ADownloadThatDoesNotArchiveUploadsNothing) {
  swidoc::sign_in(state_, good_token);
  config_.swidoc = SwidocMode::Off;
  EXPECT_EQ(upload_code(), "swidoc/upload-failed");
  EXPECT_TRUE(fake_.uploads().empty());
}

// The copy is made before the sign-in and still sees the token, and later its removal. Copies must
// therefore share the token; a copy holding its own value would fail both halves.
TEST_F(SwidocUpload, ACopyOfTheStateFollowsSignInAndSignOut) {
  const swidoc::SwidocState job_copy = state_;  // what a download job holds
  swidoc::sign_in(state_, good_token);
  EXPECT_EQ(swidoc::upload_document(job_copy, config_, document_, path_, folder).document_id,
            "fake-doc-1");
  swidoc::sign_out(state_);
  EXPECT_EQ(
      error_code([&] { swidoc::upload_document(job_copy, config_, document_, path_, folder); }),
      "swidoc/token-required");
}

// `stopped` lives only for the inner block, so the sign-in runs without a keyring. The upload then
// uses the token held in memory, while a freshly built state finds nothing stored to sign in with.
TEST_F(SwidocUpload, WithoutARunningKeyringUploadsWorkForThisRun) {
  {
    testing::KeyringStopped stopped;
    swidoc::sign_in(state_, good_token);
  }
  EXPECT_EQ(upload_now().document_id, "fake-doc-1");
  EXPECT_FALSE(swidoc::silent_sign_in(restarted()));
}

TEST_F(SwidocUpload, NoConnectionIsANetworkIssue) {
  fakes::FakeSwidoc closed;
  // Started only to obtain a port, then stopped, so that nothing listens at `base` when the upload
  // connects.
  closed.start();
  const std::string base = closed.base_url();
  closed.stop();
  const swidoc::SwidocState refused(base, store_, testing::quick_http_options());
  // Without a token the upload would end with "swidoc/token-required" before it tried to connect.
  refused.set_token(good_token);
  EXPECT_EQ(
      error_code([&] { swidoc::upload_document(refused, config_, document_, path_, folder); }),
      "shared/network-issues");
}

TEST(SwidocUploadLine, IsOneLineWithTheDocumentId) {
  EXPECT_EQ(swidoc::client::uploaded_line("d-42"), "swidoc document upload d-42\n");
}

}  // namespace
}  // namespace quillbay
