#include "log/posthog/analytics.h"

namespace quillbay::analytics {

// Not wired to the analytics service yet: every event is dropped.
void init_analytics() {}
void capture_exception(std::string_view, std::string_view) {}
void capture_app_updated(std::string_view, std::string_view, std::string_view) {}

}  // namespace quillbay::analytics
