#include "net/cookie_store.h"

#include <curl/curl.h>

#include <array>
#include <mutex>
#include <new>

#include "net/curl_global.h"

namespace quillbay::net {

// libcurl keeps the cookie list in a share handle and asks us to lock it;
// transfers on several threads may touch it at once.
struct CookieStore::Shared {
  CURLSH* handle = nullptr;
  std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;

  Shared() {
    ensure_curl_initialised();
    handle = curl_share_init();
    if (handle == nullptr) throw std::bad_alloc();
    curl_share_setopt(handle, CURLSHOPT_LOCKFUNC, &Shared::lock);
    curl_share_setopt(handle, CURLSHOPT_UNLOCKFUNC, &Shared::unlock);
    curl_share_setopt(handle, CURLSHOPT_USERDATA, this);
    curl_share_setopt(handle, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
  }
  ~Shared() { curl_share_cleanup(handle); }
  Shared(const Shared&) = delete;
  Shared& operator=(const Shared&) = delete;

  static void lock(CURL*, curl_lock_data data, curl_lock_access, void* user) {
    static_cast<Shared*>(user)->locks[data].lock();
  }
  static void unlock(CURL*, curl_lock_data data, void* user) {
    static_cast<Shared*>(user)->locks[data].unlock();
  }
};

CookieStore::CookieStore() : shared_(std::make_shared<Shared>()) {}

void* detail::cookie_share(const CookieStore& store) { return store.shared_->handle; }

}  // namespace quillbay::net
