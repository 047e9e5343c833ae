#include "analytics/pipeline.h"

#include "domain/app_error.h"
#include "log/log.h"
#include "net/http_client.h"

namespace quillbay::analytics {
namespace {

constexpr std::string_view lib_name = "quillbay-posthog";

void post(const net::HttpClient& client, const std::string& endpoint, const std::string& record) {
  // The answer's status tells nothing the program could act on.
  client.send({net::Method::Post, endpoint, {}, net::json_body(record)});
}

std::string failure_of(const std::exception& error) {
  if (const auto* http = dynamic_cast<const net::HttpError*>(&error)) return http->describe();
  return describe_exception(error);
}

}  // namespace

nlohmann::ordered_json posted_record(const AnalyticsEvent& event, const std::string& api_key,
                                     const std::string& lib_version) {
  nlohmann::ordered_json properties = event.properties;
  properties["$lib"] = lib_name;
  properties["$lib_version"] = lib_version;
  nlohmann::ordered_json record;
  record["api_key"] = api_key;
  record["event"] = event.event;
  record["$distinct_id"] = event.distinct_id;
  record["properties"] = std::move(properties);
  record["timestamp"] = nullptr;
  return record;
}

bool EventQueue::push(AnalyticsEvent event) {
  std::unique_lock lock(mutex_);
  not_full_.wait(lock, [&] { return closed_ || events_.size() < capacity_; });
  if (closed_) return false;
  events_.push_back(std::move(event));
  not_empty_.notify_one();
  return true;
}

std::optional<AnalyticsEvent> EventQueue::pop() {
  std::unique_lock lock(mutex_);
  not_empty_.wait(lock, [&] { return closed_ || !events_.empty(); });
  if (events_.empty()) return std::nullopt;
  AnalyticsEvent event = std::move(events_.front());
  events_.pop_front();
  not_full_.notify_one();
  return event;
}

void EventQueue::close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  not_full_.notify_all();
  not_empty_.notify_all();
}

void send_analytics_event(EventQueue& queue, AnalyticsEvent event) {
  // A closed queue means the sender has ended: the event is dropped.
  (void)queue.push(std::move(event));
}

void analytics_sender_task(EventQueue& queue, const SenderOptions& options) {
  if (options.endpoint.empty() || options.api_key.empty()) {
    log::error(log_target, "Could not build PostHog options");
    queue.close();
    return;
  }
  std::optional<net::HttpClient> client;
  try {
    net::HttpClientOptions http;
    http.total_timeout = options.request_timeout;
    client.emplace(std::move(http));
  } catch (const std::exception& error) {
    log::error(log_target, "Could not build the PostHog client " + failure_of(error));
    queue.close();
    return;
  }
  while (auto event = queue.pop()) {
    try {
      const std::string record =
          posted_record(*event, options.api_key, options.lib_version)
              .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
      post(*client, options.endpoint, record);
    } catch (const std::exception& error) {
      log::warn(log_target, "Sending PostHog event failed " + failure_of(error));
    }
  }
}

AnalyticsPipeline::AnalyticsPipeline(SenderOptions options)
    : deliverer_([this] { deliver_handed_over(); }),
      sender_([this, options = std::move(options)] { analytics_sender_task(queue_, options); }) {}

AnalyticsPipeline::~AnalyticsPipeline() {
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
    handed_.notify_all();
  }
  deliverer_.join();
  queue_.close();
  sender_.join();
}

void AnalyticsPipeline::hand_over(AnalyticsEvent event) {
  std::lock_guard lock(mutex_);
  waiting_.push_back(std::move(event));
  handed_.notify_one();
}

void AnalyticsPipeline::deliver_handed_over() {
  std::unique_lock lock(mutex_);
  for (;;) {
    handed_.wait(lock, [&] { return closing_ || !waiting_.empty(); });
    if (waiting_.empty()) return;
    AnalyticsEvent event = std::move(waiting_.front());
    waiting_.pop_front();
    lock.unlock();
    send_analytics_event(queue_, std::move(event));
    lock.lock();
  }
}

}  // namespace quillbay::analytics
