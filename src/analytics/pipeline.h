#pragma once
// The road of an analytics event: a hand-over that never blocks the capturing
// code, a delivery that waits for space in the bounded queue of 100, and the
// one sender that posts the events one by one to the capture endpoint.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>

namespace quillbay::analytics {

struct AnalyticsEvent {
  std::string event;
  std::string distinct_id;
  nlohmann::ordered_json properties = nlohmann::ordered_json::object();
};

inline constexpr std::size_t queue_capacity = 100;
inline constexpr std::string_view log_target = "quillbay::log::posthog";

// The record posted for one event, members in this order: api_key, event,
// $distinct_id, properties (with the client's own $lib and $lib_version),
// timestamp (null: the service stamps the event).
nlohmann::ordered_json posted_record(const AnalyticsEvent& event, const std::string& api_key,
                                     const std::string& lib_version);

// Bounded, many producers, one consumer.
class EventQueue {
 public:
  explicit EventQueue(std::size_t capacity) : capacity_(capacity) {}

  // Waits for a free place; false when the queue is closed.
  bool push(AnalyticsEvent event);
  // Waits for an event; nothing once the queue is closed and empty.
  std::optional<AnalyticsEvent> pop();
  void close();

 private:
  std::mutex mutex_;
  std::condition_variable not_full_, not_empty_;
  std::deque<AnalyticsEvent> events_;
  std::size_t capacity_;
  bool closed_ = false;
};

struct SenderOptions {
  std::string endpoint;
  std::string api_key;
  std::string lib_version;  // the application's version
  std::chrono::milliseconds request_timeout{30'000};
};

// Puts one event into the queue, waiting for space; a closed queue drops it.
void send_analytics_event(EventQueue& queue, AnalyticsEvent event);

// Posts every event of the queue until it is closed and empty; each failed
// post is one Warn line and the event is lost. Without an endpoint or a key
// it closes the queue and ends.
void analytics_sender_task(EventQueue& queue, const SenderOptions& options);

class AnalyticsPipeline {
 public:
  explicit AnalyticsPipeline(SenderOptions options);
  AnalyticsPipeline(const AnalyticsPipeline&) = delete;
  AnalyticsPipeline& operator=(const AnalyticsPipeline&) = delete;
  // Delivers and posts what was handed over, then stops.
  ~AnalyticsPipeline();

  // Never blocks on the queue or the network.
  void hand_over(AnalyticsEvent event);

 private:
  void deliver_handed_over();

  EventQueue queue_{queue_capacity};
  std::mutex mutex_;
  std::condition_variable handed_;
  std::deque<AnalyticsEvent> waiting_;  // events whose delivery waits for space
  bool closing_ = false;
  std::thread deliverer_;
  std::thread sender_;
};

}  // namespace quillbay::analytics
