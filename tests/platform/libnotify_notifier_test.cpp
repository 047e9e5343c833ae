// The Linux notifier against a notification service on a private session
// bus: what it sends, and that a missing service is no failure.
#include "platform/notify/libnotify_notifier.h"

#include <gtest/gtest.h>

#include "platform/dbus_fakes.h"

namespace quillbay {
namespace {

using platform::notify::LibnotifyNotifier;

// Replies are checked against the output arguments declared here, so this description and
// notifications_reply must change together.
constexpr const char* notifications_xml = R"(
<node><interface name="org.freedesktop.Notifications">
  <method name="Notify">
    <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
    <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
    <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
  </method>
  <method name="GetCapabilities"><arg type="as" direction="out"/></method>
  <method name="GetServerInformation">
    <arg type="s" direction="out"/><arg type="s" direction="out"/>
    <arg type="s" direction="out"/><arg type="s" direction="out"/>
  </method>
  <method name="CloseNotification"><arg type="u" direction="in"/></method>
</interface></node>)";

GVariant* notifications_reply(const std::string& method) {
  if (method == "Notify") return g_variant_new("(u)", 1u);
  // The trailing comma makes this a tuple of one element, the string array, as a D-Bus reply body
  // has to be a tuple.
  if (method == "GetCapabilities") return g_variant_new_parsed("(['body'],)");
  if (method == "GetServerInformation") return g_variant_new("(ssss)", "fake", "test", "1", "1.2");
  // Reached by CloseNotification, which declares no output, so an empty reply is right.
  return nullptr;
}

TEST(LibnotifyNotifier, SendsTitleAndBodyUnderTheProductName) {
  testing::PrivateBus bus;
  // The notifier gets no bus address and finds the service through the session bus, which the
  // private bus stands in for while it is up.
  testing::FakeService service(bus.address(), "org.freedesktop.Notifications",
                               "/org/freedesktop/Notifications", notifications_xml,
                               notifications_reply);
  {
    // The inner scope destroys the notifier before the calls are read and before the service and
    // bus go away.
    LibnotifyNotifier notifier("Quillbay");
    EXPECT_TRUE(notifier.notify({"Quillbay", "3 of 5 documents were successfully downloaded"}));
  }
  // The client may also ask for capabilities or server information, so only the Notify calls are
  // counted.
  std::vector<std::string> notified;
  for (const auto& call : service.calls()) {
    if (call.method == "Notify") notified.push_back(call.parameters);
  }
  // Stops the test before notified[0] could be read from an empty list. The check below compares a
  // prefix that ends after the actions, leaving hints and timeout open.
  ASSERT_EQ(notified.size(), 1u);
  // Application name, no replaced id, no icon, summary, body, no actions.
  EXPECT_TRUE(notified[0].starts_with(
      "('Quillbay', 0, '', 'Quillbay', '3 of 5 documents were successfully downloaded', [], "))
      << notified[0];
}

TEST(LibnotifyNotifier, WithoutANotificationServiceNothingFails) {
  testing::PrivateBus bus;
  LibnotifyNotifier notifier("Quillbay");
  // The bus is reachable but nobody owns the notification name: notify reports this as false and
  // does not throw.
  EXPECT_FALSE(notifier.notify({"Quillbay", "done"}));
}

}  // namespace
}  // namespace quillbay
