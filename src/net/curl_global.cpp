/*
 * Guards libcurl's global setup; the first result is kept, so after a failure each later call
 * throws too.
 */
#include "net/curl_global.h"

#include <curl/curl.h>

#include <mutex>
#include <stdexcept>

namespace quillbay::net {

void ensure_curl_initialised() {
  static std::once_flag once;
  static CURLcode result = CURLE_OK;
  std::call_once(once, [] { result = curl_global_init(CURL_GLOBAL_DEFAULT); });
  if (result != CURLE_OK) throw std::runtime_error("curl_global_init failed");
}

}  // namespace quillbay::net
