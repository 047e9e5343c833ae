/*
 * Checks the analytics pipeline from the outside: events go in through hand_over and are read back
 * from a fake endpoint or from the log. Each event carries a number, so a test can tell a lost
 * event from a repeated one. Some tests put the pipeline in an inner scope, because its
 * destruction has to settle every event before captures or log lines are read. The burst tests
 * keep it alive instead and wait until the fake has counted the records.
 */
#include "analytics/pipeline.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "analytics/support.h"
#include "fakes/fake_analytics.h"

namespace quillbay::analytics {
namespace {

using fakes::FakeAnalytics;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::LogFolder;
using ::testing::Not;

constexpr auto patience = std::chrono::seconds(30);
constexpr const char* key = "phc_test0000000000000000000000000000000000000000";
constexpr const char* version = "3.1.4";

AnalyticsEvent numbered(int number) {
  AnalyticsEvent event{"Numbered", "7d3b5d2e-95a4-4e07-9b9e-3bb2f0c1f2a1",
                       nlohmann::ordered_json::object()};
  event.properties["Number"] = number;
  return event;
}

// `threads` callers capture `per_thread` events each, numbered from 0.
void capture_from_threads(AnalyticsPipeline& pipeline, int threads, int per_thread) {
  std::vector<std::thread> callers;
  for (int t = 0; t < threads; ++t) {
    // `t` is copied because the loop changes it; the rest may be captured by reference, since the
    // threads are joined before this function returns.
    callers.emplace_back([&, t] {
      // Each caller has its own block of numbers: with 125 events per thread, thread 2 sends 250
      // to 374, so no two callers share one.
      for (int i = 0; i < per_thread; ++i) pipeline.hand_over(numbered(t * per_thread + i));
    });
  }
  for (auto& caller : callers) caller.join();
}

std::set<int> numbers_received(const FakeAnalytics& fake) {
  // A set drops repeats, so its size is the count of distinct events and not of requests.
  std::set<int> numbers;
  for (const auto& record : fake.records())
    numbers.insert(record["properties"]["Number"].get<int>());
  return numbers;
}

TEST(AnalyticsPipeline, PostsTheRecordInItsKeyOrder) {
  FakeAnalytics fake;
  {
    AnalyticsPipeline pipeline({fake.endpoint(), key, version});
    pipeline.hand_over(numbered(1));
  }
  const auto captures = fake.captures();
  ASSERT_EQ(captures.size(), 1u);
  EXPECT_EQ(captures[0].method, "POST");
  EXPECT_EQ(captures[0].path, "/i/v0/e/");
  EXPECT_EQ(captures[0].content_type, "application/json");
  const auto record = fake.records()[0];
  std::vector<std::string> keys;
  for (const auto& [name, value] : record.items()) keys.push_back(name);
  EXPECT_THAT(keys, ElementsAre("api_key", "event", "$distinct_id", "properties", "timestamp"));
  EXPECT_EQ(record["api_key"], key);
  EXPECT_EQ(record["event"], "Numbered");
  EXPECT_EQ(record["$distinct_id"], "7d3b5d2e-95a4-4e07-9b9e-3bb2f0c1f2a1");
  // numbered() sets no time; the key is still sent, with null as its value.
  EXPECT_TRUE(record["timestamp"].is_null());
  EXPECT_EQ(record["properties"]["Number"], 1);
  EXPECT_TRUE(record["properties"]["$lib"].is_string());
  EXPECT_EQ(record["properties"]["$lib_version"], version);
}

TEST(AnalyticsPipeline, LosesNoneOfABurstFromSeveralThreads) {
  FakeAnalytics fake;
  AnalyticsPipeline pipeline({fake.endpoint(), key, version});
  capture_from_threads(pipeline, 8, 125);
  ASSERT_EQ(fake.wait_for(1000, patience), 1000u);
  const auto numbers = numbers_received(fake);
  EXPECT_EQ(numbers.size(), 1000u);
  // 1000 distinct numbers from 0 to 999 leave no room for a gap or a repeat.
  EXPECT_EQ(*numbers.begin(), 0);
  EXPECT_EQ(*numbers.rbegin(), 999);
}

TEST(AnalyticsPipeline, CallersNeverWaitForAHangingEndpoint) {
  FakeAnalytics fake;
  // Set before the pipeline exists, so that even the first request hangs.
  fake.hang();
  AnalyticsPipeline pipeline({fake.endpoint(), key, version});
  // Ten times the queue's capacity, while the one request in flight hangs.
  capture_from_threads(pipeline, 8, 125);
  // Every caller has returned; at most the first event has reached the endpoint.
  EXPECT_LE(fake.captures().size(), 1u);
  fake.release();
  ASSERT_EQ(fake.wait_for(1000, patience), 1000u);
  EXPECT_EQ(numbers_received(fake).size(), 1000u);
}

TEST(AnalyticsPipeline, WritesOneWarnLinePerLostEvent) {
  struct Case {
    const char* name;
    void (*fault)(FakeAnalytics&);
  };
  const Case cases[] = {
      {"refused", [](FakeAnalytics& fake) { fake.refuse(); }},
      {"hanging", [](FakeAnalytics& fake) { fake.hang(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared before the pipeline, so the logger is still installed while the pipeline's
    // destruction writes its lines. A fresh folder per case keeps the counts apart.
    LogFolder log;
    FakeAnalytics fake;
    c.fault(fake);
    {
      AnalyticsPipeline pipeline({fake.endpoint(), key, version, std::chrono::milliseconds(300)});
      for (int i = 0; i < 3; ++i) pipeline.hand_over(numbered(i));
    }
    const auto lines = log.lines_with("Sending PostHog event failed ");
    EXPECT_EQ(lines.size(), 3u);
    for (const auto& line : lines) {
      EXPECT_THAT(
          line, HasSubstr("[WARN][quillbay::log::posthog] Sending PostHog event failed HttpError"));
      // The endpoint's address must stay out of the log.
      EXPECT_THAT(line, Not(HasSubstr("127.0.0.1")));
    }
  }
}

TEST(AnalyticsPipeline, WithoutAKeyPostsNothingAndNeverBlocks) {
  LogFolder log;
  FakeAnalytics fake;
  {
    AnalyticsPipeline pipeline({fake.endpoint(), "", version});
    capture_from_threads(pipeline, 2, 150);
  }
  // 300 events were handed over, yet the log holds a single error line: the failure is told once,
  // not per event.
  EXPECT_TRUE(fake.captures().empty());
  EXPECT_EQ(
      log.lines_with("[ERROR][quillbay::log::posthog] Could not build PostHog options").size(), 1u);
}

}  // namespace
}  // namespace quillbay::analytics
