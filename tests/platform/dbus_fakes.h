#pragma once
// A private session bus for a test, and services on it that record the
// calls they get, so nothing reaches the user's desktop.
#include <gio/gio.h>
#include <sys/types.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quillbay::testing {

// A bus of its own, which is also the session bus while it is up.
class PrivateBus {
 public:
  PrivateBus();
  ~PrivateBus();
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;
  std::string address() const;

 private:
  GTestDBus* bus_;
  pid_t daemon_ = 0;
};

// One object owning one well-known name on the bus; each method call is
// recorded with its parameters and answered with `reply` (null for none).
class FakeService {
 public:
  using Reply = std::function<GVariant*(const std::string& method)>;
  FakeService(const std::string& address, std::string name, std::string path, std::string xml,
              Reply reply);
  ~FakeService();
  FakeService(const FakeService&) = delete;
  FakeService& operator=(const FakeService&) = delete;

  struct Call {
    std::string method;
    std::string parameters;  // in GVariant text form
  };
  std::vector<Call> calls();

 private:
  void serve(const std::string& address);
  static void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                      const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                      gpointer self);

  std::string name_, path_, xml_;
  Reply reply_;
  std::mutex mutex_;
  std::condition_variable ready_;
  bool started_ = false;
  std::string failure_;
  std::vector<Call> calls_;
  GMainContext* context_ = nullptr;
  GMainLoop* loop_ = nullptr;
  std::thread thread_;
};

}  // namespace quillbay::testing
