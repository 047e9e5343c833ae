/*
 * Turns each opener request into one JSON object and passes it to the record callback. Nothing is
 * opened or checked, and revealing several items gives one record with all paths in order.
 */
#include "platform/opener/recording_opener.h"

namespace quillbay::platform::opener {

void RecordingOpener::open_url(const std::string& url) {
  record_({{"call", "open_url"}, {"url", url}});
}

void RecordingOpener::open_file(const std::filesystem::path& file) {
  record_({{"call", "open_file"}, {"path", file.string()}});
}

void RecordingOpener::reveal(const std::vector<std::filesystem::path>& items) {
  nlohmann::json paths = nlohmann::json::array();
  for (const auto& item : items) paths.push_back(item.string());
  record_({{"call", "reveal"}, {"paths", paths}});
}

}  // namespace quillbay::platform::opener
