#pragma once

namespace quillbay::net {

// curl_global_init, once per process, from whichever thread comes first.
void ensure_curl_initialised();

}  // namespace quillbay::net
