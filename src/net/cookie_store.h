#pragma once
// The cookies of one sign-in session, in memory only. Copies share the same
// cookies, so several HttpClients of one session see what any of them got;
// separate stores never see each other's cookies.
#include <memory>

namespace quillbay::net {

class CookieStore;

namespace detail {
// The libcurl share handle (CURLSH*) that holds the store's cookies.
void* cookie_share(const CookieStore& store);
}  // namespace detail

class CookieStore {
 public:
  CookieStore();  // a new, empty store

  bool operator==(const CookieStore& other) const { return shared_ == other.shared_; }

 private:
  friend void* detail::cookie_share(const CookieStore& store);
  struct Shared;
  std::shared_ptr<Shared> shared_;
};

}  // namespace quillbay::net
