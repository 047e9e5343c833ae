#pragma once
// Usage analytics: events pass through a bounded queue to one sender thread.
// Every capture returns at once and never fails; before init_analytics every
// event is dropped.
#include <string_view>

namespace quillbay::analytics {

void init_analytics();
void capture_exception(std::string_view code, std::string_view message);
void capture_app_updated(std::string_view event, std::string_view new_version,
                         std::string_view old_version);

}  // namespace quillbay::analytics
