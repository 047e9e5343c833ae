/*
 * Starts a private bus daemon and runs a fake D-Bus service on it, in a thread with its own main
 * context. The constructor of the service waits until that thread has claimed the name or failed,
 * so a test can call it at once. Calls are recorded and answered in the service thread and read
 * from the test thread, with one mutex guarding the list. The bus must outlive the services on it,
 * since they connect to its address.
 */
#include "platform/dbus_fakes.h"

#include <sys/wait.h>

#include <stdexcept>

namespace quillbay::testing {

namespace {

// The bus daemon's process id, as the bus itself reports it.
pid_t daemon_pid(const std::string& address) {
  GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr);
  // 0 means the id is unknown. The destructor of the bus then skips waitpid, which would take 0 as
  // any child in the process group.
  if (!connection) return 0;
  GVariant* reply = g_dbus_connection_call_sync(
      connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
      "GetConnectionUnixProcessID", g_variant_new("(s)", "org.freedesktop.DBus"),
      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
  guint32 pid = 0;
  if (reply) {
    g_variant_get(reply, "(u)", &pid);
    g_variant_unref(reply);
  }
  g_dbus_connection_close_sync(connection, nullptr, nullptr);
  g_object_unref(connection);
  return static_cast<pid_t>(pid);
}

}  // namespace

PrivateBus::PrivateBus() : bus_(g_test_dbus_new(G_TEST_DBUS_NONE)) {
  g_test_dbus_up(bus_);
  // Asked while the daemon still runs, because the destructor needs the id after the bus has gone
  // down.
  daemon_ = daemon_pid(address());
}

PrivateBus::~PrivateBus() {
  g_test_dbus_down(bus_);
  g_object_unref(bus_);
  // The daemon is stopped but not waited for: reap it, so that no dead
  // process outlives the test.
  if (daemon_ > 0) waitpid(daemon_, nullptr, 0);
}

std::string PrivateBus::address() const { return g_test_dbus_get_bus_address(bus_); }

FakeService::FakeService(const std::string& address, std::string name, std::string path,
                         std::string xml, Reply reply)
    : name_(std::move(name)),
      path_(std::move(path)),
      xml_(std::move(xml)),
      reply_(std::move(reply)) {
  context_ = g_main_context_new();
  loop_ = g_main_loop_new(context_, FALSE);
  thread_ = std::thread([this, address] { serve(address); });
  std::unique_lock lock(mutex_);
  // The predicate covers a thread that finished starting before this wait, as well as spurious
  // wakeups.
  ready_.wait(lock, [&] { return started_; });
  // A constructor that throws gets no destructor call, so the thread is joined and the loop and
  // context released here. Destroying a joinable std::thread would end the process.
  if (!failure_.empty()) {
    lock.unlock();
    thread_.join();
    g_main_loop_unref(loop_);
    g_main_context_unref(context_);
    throw std::runtime_error(failure_);
  }
}

FakeService::~FakeService() {
  // The service thread owns the context from its push to its pop, so the quit is queued there
  // instead of running here. Even when the loop has not begun to run, the request is kept and
  // handled once it does.
  g_main_context_invoke(
      context_,
      [](gpointer loop) -> gboolean {
        g_main_loop_quit(static_cast<GMainLoop*>(loop));
        return G_SOURCE_REMOVE;
      },
      loop_);
  thread_.join();
  g_main_loop_unref(loop_);
  g_main_context_unref(context_);
}

std::vector<FakeService::Call> FakeService::calls() {
  std::lock_guard lock(mutex_);
  return calls_;
}

void FakeService::on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                          const gchar* method, GVariant* parameters,
                          GDBusMethodInvocation* invocation, gpointer self_pointer) {
  auto* self = static_cast<FakeService*>(self_pointer);
  // FALSE leaves out type annotations, so an unsigned zero prints as 0 and not as uint32 0. The
  // expected texts in the tests rely on this form.
  gchar* text = g_variant_print(parameters, FALSE);
  {
    // Recorded before the reply goes out, so a caller that waited for its reply finds the call in
    // calls().
    std::lock_guard lock(self->mutex_);
    self->calls_.push_back({method, text});
  }
  g_free(text);
  g_dbus_method_invocation_return_value(invocation, self->reply_(method));
}

void FakeService::serve(const std::string& address) {
  // Must come before the object is registered: GDBus delivers method calls in the context that is
  // the thread default at registration.
  g_main_context_push_thread_default(context_);
  GError* error = nullptr;
  GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  GDBusNodeInfo* node = connection ? g_dbus_node_info_new_for_xml(xml_.c_str(), &error) : nullptr;
  static const GDBusInterfaceVTable vtable = {&FakeService::on_call, nullptr, nullptr, {}};
  // Only the first interface in the XML is served. The object is registered before the name is
  // requested, so whoever sees the name finds the object behind it.
  const guint object =
      node ? g_dbus_connection_register_object(connection, path_.c_str(), node->interfaces[0],
                                               &vtable, this, nullptr, &error)
           : 0;
  GVariant* owned =
      object ? g_dbus_connection_call_sync(
                   connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                   "org.freedesktop.DBus", "RequestName", g_variant_new("(su)", name_.c_str(), 4u),
                   G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error)
             : nullptr;
  {
    std::lock_guard lock(mutex_);
    if (!owned)
      failure_ = std::string("the fake service cannot start: ") + (error ? error->message : "");
    // Set on failure too, or the constructor would wait forever.
    started_ = true;
  }
  ready_.notify_all();
  if (owned) {
    g_variant_unref(owned);
    g_main_loop_run(loop_);
  }
  g_clear_error(&error);
  if (object) g_dbus_connection_unregister_object(connection, object);
  if (node) g_dbus_node_info_unref(node);
  if (connection) {
    g_dbus_connection_close_sync(connection, nullptr, nullptr);
    g_object_unref(connection);
  }
  g_main_context_pop_thread_default(context_);
}

}  // namespace quillbay::testing
