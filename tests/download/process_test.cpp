// The application process itself (loopback host) against fakes in this test:
// a job killed with SIGKILL and taken up after a new start, and a disk that
// takes no more (a file-size limit on the process).
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <map>
#include <thread>

#include "fakes/fake_abaninja_api.h"
#include "fakes/fake_abaninja_idp.h"
#include "log/log.h"
#include "sqlite/database.h"
#include "support/page_session.h"
#include "support/shell_harness.h"

namespace quillbay::download::testing {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using Fake = fakes::FakeAbaninjaApi;
using quillbay::testing::ChildProcess;

constexpr const char* tenant = "0b6c2f4e-8d1a-4e3b-a5c7-9f0e1d2c3b4a";

// Holds the fakes, a private folder and the child process. Only the fakes start with the fixture;
// a test adds its data and then calls start_app, which it may call again to restart on the same
// folder and database.
class AppProcess : public ::testing::Test {
 protected:
  // The API fake starts first because its address goes into the sign-in registration. Its
  // validator then comes from the sign-in fake, so tokens issued by one are accepted by the other.
  AppProcess() {
    api_base_ = api_.start().api_base;
    idp_ = std::make_unique<fakes::FakeAbaninjaIdp>(
        fakes::abaninja_registration(api_base_, api_base_));
    idp_->start();
    idp_->add_account({"anna@muster.ch", "Geheim-123", std::nullopt});
    api_.set_token_validator(idp_->token_validator());
    api_.add_account(Fake::tenant(tenant, "Muster AG", "de-CH"));
    destination_ = (dir_.path() / "Export").string();
  }
  // The application goes first, so that it is not left calling fakes that have stopped.
  ~AppProcess() override {
    host_.reset();
    idp_->stop();
    api_.stop();
  }

  // Starts the application, through `/bin/sh -c <prefix>` when given, and
  // signs in to AbaNinja.
  void start_app(const std::string& shell_prefix = "") {
    // The home lies in dir_, which lasts as long as the test, so a second start finds the database
    // of the first.
    auto env = quillbay::testing::private_home(dir_.path());
    env.insert({
        {"QUILLBAY_ABANINJA_IDP_BASE", idp_->base_url()},
        {"QUILLBAY_ABANINJA_WEB_BASE", api_base_},
        {"QUILLBAY_ABANINJA_API_BASE", api_base_},
        {"QUILLBAY_SWIDOC_BASE", "http://127.0.0.1:9"},
        {"QUILLBAY_SWIDOC_WEB_BASE", "http://127.0.0.1:9"},
        {"QUILLBAY_ANALYTICS_ENDPOINT", "off"},
    });
    std::filesystem::create_directories(dir_.path() / "run");
    // Ends an earlier child before a new one opens the same database.
    host_.reset();
    if (shell_prefix.empty()) {
      host_ = std::make_unique<ChildProcess>(QUILLBAY_TEST_HOST, std::vector<std::string>{}, env);
    } else {
      // The first argument after the script becomes $0, so the path needs no quoting inside the
      // script. With exec the application replaces the shell, keeps its process id and inherits
      // the limits and ignored signals set by the prefix.
      host_ = std::make_unique<ChildProcess>(
          "/bin/sh",
          std::vector<std::string>{"-c", shell_prefix + " exec \"$0\"", QUILLBAY_TEST_HOST}, env);
    }
    // A failed ASSERT leaves only this function, which is why the tests wrap the call in
    // ASSERT_NO_FATAL_FAILURE.
    const auto address = quillbay::testing::wait_listening(*host_, 20s);
    ASSERT_TRUE(address) << host_->standard_error();
    page_ = std::make_unique<quillbay::testing::PageSession>(*address);
    ASSERT_EQ(
        call("abaninja_sign_in", {{"username", "anna@muster.ch"}, {"password", "Geheim-123"}}),
        (json{{"ok", "done"}}));
  }

  json call(const std::string& cmd, const json& args = json::object()) {
    return page_->call(cmd, args);
  }

  json config() const {
    return json{{"language", 1},
                {"tenantId", tenant},
                {"tenantName", "Muster AG"},
                {"rangeFrom", "2024-01-01"},
                {"rangeTo", "2024-12-31"},
                {"destination", destination_},
                {"swidoc", 0}};
  }

  // The application's database, opened beside it.
  std::int64_t count(const std::string& sql) {
    // Opened anew for each query, so it also works while the application is down, as after the
    // kill. The first value of the first row must be an integer.
    sqlite::Connection connection(dir_.path() / "config" / "app.quillbay.desktop" / "default.db");
    return std::get<std::int64_t>(connection.select(sql).at(0).at(0));
  }

  // Polls until `sql` counts `expected`, keeping the host's output drained.
  bool wait_count(const std::string& sql, std::int64_t expected, std::chrono::seconds limit = 60s) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
      // Without this read a full pipe would block the application, and the awaited count might not
      // be reached.
      host_->standard_output();
      if (count(sql) == expected) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }

  quillbay::testing::TempDir dir_;
  Fake api_;
  std::string api_base_;
  std::unique_ptr<fakes::FakeAbaninjaIdp> idp_;
  std::unique_ptr<ChildProcess> host_;
  std::unique_ptr<quillbay::testing::PageSession> page_;
  std::string destination_;
};

TEST_F(AppProcess, AJobKilledMidwayIsCancelledAtTheNextStartAndItsRetryLosesNothing) {
  constexpr int documents = 30;
  for (int i = 1; i <= documents; ++i) {
    api_.add_report(tenant, "receipts",
                    Fake::report(static_cast<std::uint64_t>(i), "r-" + std::to_string(i),
                                 "R-" + std::to_string(i), "2024-06-01"));
    // Each body carries its own number and more than 200,000 bytes, so both a truncated file and
    // one with another document's content are noticed.
    api_.set_file("/files/receipts/" + std::string(tenant) + "/" + std::to_string(i) + ".pdf",
                  "%PDF receipt " + std::to_string(i) + std::string(200'000, 'x'));
  }
  // Slows the fetches so that the kill falls in the middle of the job.
  api_.add_fault("/files/*", {.delay = 150ms});
  ASSERT_NO_FATAL_FAILURE(start_app());
  const json started = call("download_start", {{"config", config()}});
  ASSERT_TRUE(started.contains("ok")) << started;
  // The comparison itself yields 1 or 0. Waiting for an exact count of 6 could miss it if two
  // documents finished between polls.
  ASSERT_TRUE(wait_count("SELECT count(*) >= 6 FROM documents WHERE state = 2", 1, 30s));
  // The negative id signals the whole process group, so helpers started by the application die
  // with it.
  kill(-host_->pid(), SIGKILL);
  ASSERT_TRUE(host_->wait_exit(10s));
  // SIGKILL leaves no time to record an end, so the job still reads as running.
  EXPECT_EQ(count("SELECT state FROM downloads"), 1);
  const std::int64_t done_before = count("SELECT count(*) FROM documents WHERE state = 2");
  // Makes sure that the kill did come before the job was finished.
  EXPECT_LT(done_before, documents);

  api_.clear_faults();
  ASSERT_NO_FATAL_FAILURE(start_app());
  EXPECT_EQ(count("SELECT state FROM downloads"), 4);
  EXPECT_EQ(count("SELECT count(*) FROM documents WHERE state = 1"), 0);
  EXPECT_EQ(call("download_retry", {{"downloadId", started["ok"]}}), (json{{"ok", nullptr}}));
  // The job stands at 4 after the restart, so reaching 2 can only come from the retry.
  ASSERT_TRUE(wait_count("SELECT state FROM downloads", 2));
  EXPECT_EQ(count("SELECT count(*) FROM documents WHERE state = 2"), documents);
  const std::filesystem::path folder =
      std::filesystem::path(destination_) / "Muster AG/2024/Suppliers";
  for (int i = 1; i <= documents; ++i) {
    std::ifstream in(folder / ("2024-06-01_R-" + std::to_string(i) + ".pdf"), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, "%PDF receipt " + std::to_string(i) + std::string(200'000, 'x')) << i;
  }
  // Nothing of a file cut off by the kill is left beside the others.
  std::size_t entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    EXPECT_EQ(entry.path().extension(), ".pdf") << entry.path();
    ++entries;
  }
  // With the extension check above, this proves one PDF for each document and nothing else.
  EXPECT_EQ(entries, static_cast<std::size_t>(documents));
}

TEST_F(AppProcess, AFullDiskFailsTheDocumentThatDoesNotFitAndLeavesNoPartOfIt) {
  api_.add_report(tenant, "receipts", Fake::report(1, "r-1", "SMALL", "2024-06-01"));
  api_.add_report(tenant, "receipts", Fake::report(2, "r-2", "LARGE", "2024-06-01"));
  api_.set_file("/files/receipts/" + std::string(tenant) + "/1.pdf", "%PDF small");
  // Larger than the limit in either unit: 16384 blocks are 8,388,608 bytes at 512 each and
  // 16,777,216 at 1024.
  api_.set_file("/files/receipts/" + std::string(tenant) + "/2.pdf",
                "%PDF large" + std::string(40'000'000, 'x'));
  // At most 8 or 16 MB a file (the shell's unit), and no signal for crossing it.
  ASSERT_NO_FATAL_FAILURE(start_app("ulimit -f 16384; trap '' XFSZ;"));
  // With the signal ignored, a write past the limit returns an error, which the application can
  // report; otherwise the signal would by default end it.
  const json started = call("download_start", {{"config", config()}});
  ASSERT_TRUE(started.contains("ok")) << started;
  ASSERT_TRUE(wait_count("SELECT count(*) FROM downloads WHERE state = 3", 1));
  // The small document is done although the other one in the same job fails.
  EXPECT_EQ(count("SELECT state FROM documents WHERE number = 'SMALL'"), 2);
  EXPECT_EQ(count("SELECT state FROM documents WHERE number = 'LARGE'"), 3);
  EXPECT_EQ(count("SELECT count(*) FROM messages WHERE code = 'download/write-failed'"), 1);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(destination_) /
                                                               "Muster AG/2024/Suppliers")) {
    names.push_back(entry.path().filename().string());
  }
  // The folder is listed directly, so a partly written temporary file of the large document would
  // appear here.
  EXPECT_EQ(names, (std::vector<std::string>{"2024-06-01_SMALL.pdf"}));
}

}  // namespace
}  // namespace quillbay::download::testing
