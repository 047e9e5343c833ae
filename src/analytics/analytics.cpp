#include "analytics/analytics.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <shared_mutex>
#include <stdexcept>

#include "domain/app_error.h"
#include "domain/text.h"
#include "domain/uuid.h"

namespace quillbay::analytics {
namespace {

// Process-wide and never destroyed: captures may come from any thread up to
// the process's very end.
struct AnalyticsState {
  std::shared_mutex id_mutex;
  std::optional<std::string> distinct_id;  // guarded by id_mutex
  std::string app_name;                    // set once, before distinct_id
  std::string app_version;
  std::atomic<bool> initialised{false};
  std::atomic<AnalyticsPipeline*> sender{nullptr};
};

AnalyticsState& state() {
  static auto* const analytics = new AnalyticsState;
  return *analytics;
}

// Cuts the query and fragment of every web address in the text.
void drop_url_queries(std::string& text) {
  for (const std::string_view scheme : {"https://", "http://"}) {
    for (auto at = text.find(scheme); at != std::string::npos; at = text.find(scheme, at + 1)) {
      const auto end = text.find_first_of(" \t\r\n\"'<>", at);
      const auto cut = text.find_first_of("?#", at);
      if (cut != std::string::npos && cut < end) {
        text.erase(cut, (end == std::string::npos ? text.size() : end) - cut);
      }
    }
  }
}

// Error messages are built clean by their makers; this keeps a home folder or
// a URL query out of the service even when one slips into a message.
std::string scrubbed(std::string_view message) {
  const char* home = std::getenv("HOME");
  std::string text(message);
  if (home && std::string_view(home).size() > 1) domain::replace_all(text, home, "~");
  drop_url_queries(text);
  return text;
}

void capture(std::optional<AnalyticsEvent> event) noexcept {
  if (!event) return;
  AnalyticsPipeline* sender = state().sender.load(std::memory_order_acquire);
  if (!sender) return;
  try {
    sender->hand_over(std::move(*event));
  } catch (...) {
    // Out of memory: the event is lost, the caller goes on.
  }
}

}  // namespace

void init_analytics(AnalyticsOptions options) {
  {
    std::unique_lock lock(state().id_mutex);
    state().distinct_id = domain::new_uuid_v4();
    state().app_name = options.app_name;
    state().app_version = options.app_version;
  }
  if (state().initialised.exchange(true)) throw std::logic_error("PostHog sender is alread set");
  if (options.endpoint) {
    state().sender.store(new AnalyticsPipeline({*options.endpoint, options.api_key,
                                                options.app_version, options.request_timeout}),
                         std::memory_order_release);
  }
  set_error_reporter(capture_exception);
  capture(new_analytics_event("Application Opened"));
}

std::optional<AnalyticsEvent> new_analytics_event(std::string_view name) {
  std::shared_lock lock(state().id_mutex);
  if (!state().distinct_id) return std::nullopt;
  AnalyticsEvent event{std::string(name), *state().distinct_id, nlohmann::ordered_json::object()};
  event.properties["$app_name"] = state().app_name;
  event.properties["$app_version"] = state().app_version;
  return event;
}

void capture_exception(std::string_view code, std::string_view message) {
  auto event = new_analytics_event("$exception");
  if (!event) return;
  event->properties["$exception_level"] = "error";
  event->properties["$exception_list"] =
      nlohmann::ordered_json::array({{{"type", code},
                                      {"value", scrubbed(message)},
                                      {"mechanism", {{"handled", true}, {"synthetic", false}}}}});
  capture(std::move(event));
}

void capture_download_started(std::string_view event_name, std::uint32_t download_id,
                              const domain::DownloadConfig& config) {
  auto event = new_analytics_event(event_name);
  if (!event) return;
  event->properties["Download ID"] = download_id;
  event->properties["Range From"] = domain::format_date(config.range_from);
  event->properties["Range To"] = domain::format_date(config.range_to);
  event->properties["swiDoc"] = domain::to_number(config.swidoc);
  event->properties["Language"] = domain::language_code(config.language);
  capture(std::move(event));
}

void capture_download_ended(std::string_view event_name, std::uint32_t download_id,
                            const domain::DownloadCounts& counts) {
  auto event = new_analytics_event(event_name);
  if (!event) return;
  event->properties["Download ID"] = download_id;
  event->properties["Document Count"] = counts.total;
  event->properties["Success Count"] = counts.done;
  event->properties["Error Count"] = counts.errors;
  event->properties["Warning Count"] = counts.warnings;
  capture(std::move(event));
}

void capture_app_updated(std::string_view event_name, std::string_view new_version,
                         std::string_view old_version) {
  auto event = new_analytics_event(event_name);
  if (!event) return;
  event->properties["New Version"] = new_version;
  event->properties["Old Version"] = old_version;
  capture(std::move(event));
}

}  // namespace quillbay::analytics
