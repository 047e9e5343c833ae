#pragma once
// libcurl's process-wide set-up, which must run before any handle exists and
// is not safe to race; every owner of a curl handle calls it first.

namespace quillbay::net {

// curl_global_init, once per process, from whichever thread comes first.
void ensure_curl_initialised();

}  // namespace quillbay::net
