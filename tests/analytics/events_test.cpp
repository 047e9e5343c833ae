// The process-wide analytics: started once per process, so each scenario runs
// in a child process of its own and the suite stays independent of order.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

#include "analytics/analytics.h"
#include "domain/app_error.h"
#include "fakes/fake_analytics.h"

namespace quillbay::analytics {
namespace {

using fakes::FakeAnalytics;
using ::testing::HasSubstr;
using ::testing::Not;

// An upper limit on waiting, not a delay: it is passed to `wait_for`, whose returned count the
// tests then compare with the number they expect.
constexpr auto patience = std::chrono::seconds(30);
constexpr const char* key = "phc_test0000000000000000000000000000000000000000";

// Runs `scenario` in a fresh child process; passes when it records no failure.
template <class Scenario>
void in_own_process(Scenario scenario) {
  // In this style the child re-executes the test binary instead of continuing from a fork, so it
  // begins with no analytics started. The child runs the test again up to the statement below, so
  // code placed before `in_own_process` would run in both processes.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Failures recorded in the child don't reach the parent's results, so the exit code carries
  // them: 1 when an expectation failed, 0 otherwise. A failed ASSERT only returns from `scenario`,
  // so the exit line is still reached. `_Exit` skips static destructors and does not flush the
  // streams, hence the explicit flush before it.
  EXPECT_EXIT(
      {
        scenario();
        std::fflush(nullptr);
        std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

AnalyticsOptions options_for(const FakeAnalytics& fake) {
  return {fake.endpoint(), key, "Quillbay", "2.0.23"};
}

// The version is written out here, so a change of the reported application version fails every
// test that calls this until the text is changed too.
void expect_common_properties(const nlohmann::ordered_json& record) {
  EXPECT_EQ(record["properties"]["$app_name"], "Quillbay");
  EXPECT_EQ(record["properties"]["$app_version"], "2.0.23");
}

// The one record of `event` once the endpoint has `count` records in all.
nlohmann::ordered_json only_record(const FakeAnalytics& fake, const std::string& event,
                                   std::size_t count) {
  // `count` must include the "Application Opened" record that a start sends: one event captured
  // after the start means 2. EXPECT is used because ASSERT cannot return from a function with a
  // result.
  EXPECT_EQ(fake.wait_for(count, patience), count);
  const auto records = fake.records_of(event);
  EXPECT_EQ(records.size(), 1u) << event;
  // Returns a null value instead of indexing an empty vector; the size check above has already
  // recorded the failure.
  return records.empty() ? nlohmann::ordered_json() : records[0];
}

// The tenant name and the folder are filled in so that the download test can search the sent
// records for them.
domain::DownloadConfig italian_job() {
  domain::DownloadConfig config;
  config.language = domain::Language::Italian;
  config.swidoc = domain::SwidocMode::_20;
  config.range_from = domain::parse_date("2024-01-01");
  config.range_to = domain::parse_date("2024-03-09");
  config.tenant_name = "Rossi SA";
  config.destination = "/tmp/exports";
  return config;
}

// Runs in the test process itself, as nothing here starts the analytics.
TEST(Analytics, DropsEverythingBeforeItStarts) {
  FakeAnalytics fake;
  EXPECT_FALSE(new_analytics_event("Application Opened"));
  capture_exception("download/sqlite-failed", "x");
  capture_app_updated("Application Updated", "2.0.24", "2.0.23");
  capture_download_started("Download Started", 1, italian_job());
  capture_download_ended("Download Ended", 1, {});
  // A wait that expects nothing would run to its limit, so it gets 200 ms instead of `patience`.
  EXPECT_EQ(fake.wait_for(1, std::chrono::milliseconds(200)), 0u);
}

TEST(Analytics, AStartSendsOneApplicationOpenedWithTheRunsIdentity) {
  in_own_process([] {
    FakeAnalytics fake;
    init_analytics(options_for(fake));
    const auto record = only_record(fake, "Application Opened", 1);
    expect_common_properties(record);
    const std::string id = record["$distinct_id"];
    EXPECT_TRUE(std::regex_match(
        id, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
        << id;
    EXPECT_EQ(new_analytics_event("x")->distinct_id, id);
  });
}

TEST(Analytics, EveryAppErrorIsOneExceptionEvent) {
  in_own_process([] {
    FakeAnalytics fake;
    init_analytics(options_for(fake));
    (void)new_app_error("download/sqlite-failed", "x");
    (void)new_app_error("shared/network-issues", "HttpError { kind: Request }");
    ASSERT_EQ(fake.wait_for(3, patience), 3u);
    const auto opened = fake.records_of("Application Opened");
    const auto errors = fake.records_of("$exception");
    ASSERT_EQ(errors.size(), 2u);
    ASSERT_EQ(opened.size(), 1u);
    for (const auto& record : errors) {
      expect_common_properties(record);
      EXPECT_EQ(record["$distinct_id"], opened[0]["$distinct_id"]);
      EXPECT_EQ(record["properties"]["$exception_level"], "error");
      ASSERT_EQ(record["properties"]["$exception_list"].size(), 1u);
      EXPECT_EQ(record["properties"]["$exception_list"][0]["mechanism"],
                nlohmann::ordered_json::parse(R"({"handled":true,"synthetic":false})"));
    }
    const auto& first = errors[0]["properties"]["$exception_list"][0];
    const auto& second = errors[1]["properties"]["$exception_list"][0];
    // The two may reach the queue in either order.
    const bool in_order = first["type"] == "download/sqlite-failed";
    EXPECT_EQ((in_order ? first : second)["type"], "download/sqlite-failed");
    EXPECT_EQ((in_order ? first : second)["value"], "x");
    EXPECT_EQ((in_order ? second : first)["type"], "shared/network-issues");
  });
}

TEST(Analytics, KeepsHomeFoldersAndUrlQueriesOutOfExceptionValues) {
  in_own_process([] {
    setenv("HOME", "/home/anna", 1);
    FakeAnalytics fake;
    init_analytics(options_for(fake));
    capture_exception("download/write-failed",
                      "cannot write /home/anna/Documents/a.pdf after "
                      "https://api.example.com/pdf?token=s3cret#x done");
    const auto record = only_record(fake, "$exception", 2);
    const std::string value = record["properties"]["$exception_list"][0]["value"];
    EXPECT_EQ(value, "cannot write ~/Documents/a.pdf after https://api.example.com/pdf done");
  });
}

TEST(Analytics, DownloadEventsCarryTheJobsFigures) {
  in_own_process([] {
    FakeAnalytics fake;
    init_analytics(options_for(fake));
    capture_download_started("Download Started", 7, italian_job());
    capture_download_started("Download Restarted", 8, italian_job());
    domain::DownloadCounts counts;
    counts.total = 12;
    counts.done = 9;
    counts.errors = 2;
    counts.warnings = 3;
    counts.failed = 2;
    counts.pending = 1;
    capture_download_ended("Download Ended", 7, counts);
    ASSERT_EQ(fake.wait_for(4, patience), 4u);

    for (const auto& [event, id] :
         {std::pair{"Download Started", 7}, std::pair{"Download Restarted", 8}}) {
      const auto records = fake.records_of(event);
      ASSERT_EQ(records.size(), 1u) << event;
      const auto& properties = records[0]["properties"];
      expect_common_properties(records[0]);
      EXPECT_EQ(properties["Download ID"], id);
      EXPECT_EQ(properties["Range From"], "2024-01-01");
      EXPECT_EQ(properties["Range To"], "2024-03-09");
      EXPECT_EQ(properties["swiDoc"], 20);
      EXPECT_EQ(properties["Language"], "it");
      // Nothing of the job's tenant or folder leaves the machine.
      EXPECT_THAT(records[0].dump(), Not(HasSubstr("Rossi")));
      EXPECT_THAT(records[0].dump(), Not(HasSubstr("/tmp/exports")));
    }
    const auto ended = fake.records_of("Download Ended");
    ASSERT_EQ(ended.size(), 1u);
    const auto expected = nlohmann::ordered_json::parse(
        R"({"Download ID":7,"Document Count":12,"Success Count":9,"Error Count":2,"Warning Count":3})");
    for (const auto& [name, value] : expected.items())
      EXPECT_EQ(ended[0]["properties"][name], value) << name;
  });
}

TEST(Analytics, ApplicationUpdatedCarriesBothVersions) {
  in_own_process([] {
    FakeAnalytics fake;
    init_analytics(options_for(fake));
    capture_app_updated("Application Updated", "2.0.24", "2.0.23");
    const auto record = only_record(fake, "Application Updated", 2);
    expect_common_properties(record);
    EXPECT_EQ(record["properties"]["New Version"], "2.0.24");
    EXPECT_EQ(record["properties"]["Old Version"], "2.0.23");
  });
}

TEST(Analytics, ASecondStartIsRefused) {
  in_own_process([] {
    FakeAnalytics fake;
    init_analytics(options_for(fake));
    try {
      init_analytics(options_for(fake));
      ADD_FAILURE() << "started twice";
    } catch (const std::logic_error& error) {
      EXPECT_STREQ(error.what(), "PostHog sender is alread set");
    }
  });
}

}  // namespace
}  // namespace quillbay::analytics
