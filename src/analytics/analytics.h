#pragma once
// Usage analytics: events pass through a bounded queue to one sender thread.
// Every capture returns at once and never fails; before init_analytics, or
// with analytics off, every event is dropped. Every event of one run carries
// the run's random identity and "$app_name" and "$app_version".
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "analytics/pipeline.h"
#include "domain/types.h"

namespace quillbay::analytics {

struct AnalyticsOptions {
  std::optional<std::string> endpoint;  // none: analytics off
  std::string api_key;
  std::string app_name;     // "$app_name" of every event
  std::string app_version;  // "$app_version", and the sender's "$lib_version"
  std::chrono::milliseconds request_timeout{30'000};
};

// Once, from the setup hook, with the endpoint and key of the settings: makes
// the run's identity, starts the sender, makes every new AppError report
// "$exception" and captures "Application Opened". A second call throws
// "PostHog sender is alread set", which ends the start.
void init_analytics(AnalyticsOptions options);

// The event with the run's identity and the common properties; nothing
// before init_analytics.
std::optional<AnalyticsEvent> new_analytics_event(std::string_view name);

// "$exception" for an AppError: its code and its message.
void capture_exception(std::string_view code, std::string_view message);
// "Download Started" or "Download Restarted".
void capture_download_started(std::string_view event, std::uint32_t download_id,
                              const domain::DownloadConfig& config);
// "Download Ended".
void capture_download_ended(std::string_view event, std::uint32_t download_id,
                            const domain::DownloadCounts& counts);
// "Application Updated".
void capture_app_updated(std::string_view event, std::string_view new_version,
                         std::string_view old_version);

}  // namespace quillbay::analytics
