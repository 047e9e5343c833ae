// The application process closed in the middle of a job whose uploads a
// silent Swidoc holds, with a second start at once: the first ends its job
// before it lets the instance lock go, and the second serves only then.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "log/log.h"
#include "sqlite/database.h"
#include "support/eventually.h"
#include "support/page_session.h"
#include "support/shell_harness.h"

namespace quillbay {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using testing::ChildProcess;

class ClosingMidJob : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto line = fakes_.wait_for_line("{", 20s);
    ASSERT_TRUE(line) << fakes_.standard_error();
    env_ = testing::private_home(dir_.path());
    const auto settings = json::parse(*line);
    for (auto it = settings.begin(); it != settings.end(); ++it)
      env_[it.key()] = it.value().get<std::string>();
  }

  std::unique_ptr<ChildProcess> start_instance() {
    return std::make_unique<ChildProcess>(QUILLBAY_TEST_HOST, std::vector<std::string>{}, env_);
  }

  // Signed in to both services, a job archiving the demo tenant's documents.
  void start_job(testing::PageSession& page) {
    ASSERT_EQ(page.call("abaninja_sign_in",
                        {{"username", "demo@example.com"}, {"password", "demo-password"}}),
              (json{{"ok", "otp"}}));
    ASSERT_EQ(page.call("abaninja_otp", {{"otp", "123456"}}), (json{{"ok", nullptr}}));
    ASSERT_EQ(page.call("swidoc_sign_in", {{"token", "demo-swidoc-token"}}),
              (json{{"ok", nullptr}}));
    const json tenants = page.call("abaninja_tenants", {{"withLogos", nullptr}});
    ASSERT_TRUE(tenants.contains("ok")) << tenants;
    const json config{{"language", 4},
                      {"tenantId", tenants["ok"][0]["uuid"]},
                      {"tenantName", "Muster AG"},
                      {"rangeFrom", "2024-01-01"},
                      {"rangeTo", "2024-12-31"},
                      {"destination", destination().string()},
                      {"swidoc", 255}};
    const json started = page.call("download_start", {{"config", config}});
    ASSERT_TRUE(started.contains("ok")) << started;
  }

  std::filesystem::path destination() const { return dir_.path() / "Export"; }

  // A number from the history, or nothing while the database is busy.
  std::optional<std::int64_t> count(const std::string& sql) {
    try {
      sqlite::Connection history(dir_.path() / "config/app.quillbay.desktop/default.db");
      return std::get<std::int64_t>(history.select(sql).at(0).at(0));
    } catch (const std::exception&) {
      return std::nullopt;
    }
  }

  std::string log_text() const {
    std::ifstream in(dir_.path() / "data/app.quillbay.desktop/logs" / log::file_name);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }

  testing::TempDir dir_;
  ChildProcess fakes_{QUILLBAY_FAKE_SERVICES, {}, {{"QUILLBAY_FAKE_SWIDOC_SILENT", "1"}}};
  std::map<std::string, std::string> env_;
};

TEST_F(ClosingMidJob, TheJobEndsBeforeASecondStartServes) {
  auto first = start_instance();
  const auto address = testing::wait_listening(*first, 20s);
  ASSERT_TRUE(address) << first->standard_error();
  {
    testing::PageSession page(*address);
    start_job(page);
  }
  // Three documents under way, their uploads held by the silent archive.
  ASSERT_TRUE(testing::eventually(
      [&] { return count("SELECT count(*) FROM documents WHERE state = 1") == 3; }, 20s));

  ASSERT_EQ(::kill(first->pid(), SIGTERM), 0);
  auto second = start_instance();
  // The limits only keep a broken build from hanging; the bound is the
  // product's cancel grace.
  const auto second_address = testing::wait_listening(*second, 60s);
  ASSERT_TRUE(second_address) << second->standard_error();
  // Serving, the second finds the first's job ended and logged: the first let
  // the lock go only after that.
  const std::string log = log_text();
  EXPECT_NE(log.find("the download job has ended before the exit"), std::string::npos) << log;
  EXPECT_EQ(first->wait_exit(60s), 0) << first->standard_error();

  EXPECT_EQ(count("SELECT count(*) FROM downloads WHERE state = 4 AND ended_at IS NOT NULL"), 1);
  EXPECT_EQ(count("SELECT count(*) FROM documents WHERE state = 4 AND ended_at IS NOT NULL"), 3);
  EXPECT_EQ(count("SELECT count(*) FROM documents WHERE state = 0"), 1);
  EXPECT_EQ(count("SELECT count(*) FROM documents WHERE state IN (1, 2, 3)"), 0);
  EXPECT_EQ(count("SELECT count(*) FROM messages"), 0);
  bool partial = false;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(destination())) {
    partial = partial || entry.path().filename().string().ends_with(".part");
  }
  EXPECT_FALSE(partial);
}

}  // namespace
}  // namespace quillbay
