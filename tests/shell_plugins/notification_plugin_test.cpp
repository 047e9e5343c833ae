// Notifications from the page: the shapes it sends, and best-effort showing.
#include "shell/plugins/notification_plugin.h"

#include <gtest/gtest.h>

#include "shell_plugins/support.h"

namespace quillbay {
namespace {

// Sends notification commands through the shell and compares the page's answer with what the fake
// notifier recorded. The fake is shared between test and plugin, so a test can make it turn
// notifications down and still see that they arrived.
class NotificationPluginTest : public ::testing::Test {
 protected:
  std::shared_ptr<testing::FakeNotifier> notifier_ = std::make_shared<testing::FakeNotifier>();
  // Built from notifier_, which therefore has to be declared first.
  testing::PluginShell shell_{std::make_unique<shell::NotificationPlugin>(notifier_)};
};

TEST_F(NotificationPluginTest, PermissionIsGrantedWithoutAsking) {
  EXPECT_EQ(shell_.call("plugin:notification|is_permission_granted").value, true);
  EXPECT_EQ(shell_.call("plugin:notification|request_permission").value, "granted");
  // Neither permission command may show anything to the user.
  EXPECT_TRUE(notifier_->shown.empty());
}

TEST_F(NotificationPluginTest, NotifyHandsTitleAndBodyToTheSystem) {
  const std::string body = "3 of 5 documents were successfully downloaded (1 warnings, 2 errors)";
  auto result = shell_.call("plugin:notification|notify",
                            {{"options", {{"title", "Quillbay"}, {"body", body}}}});
  EXPECT_TRUE(result.ok);
  EXPECT_EQ(result.value, nullptr);
  // The body is optional; left out, it reaches the system as an empty string.
  result = shell_.call("plugin:notification|notify", {{"options", {{"title", "Quillbay"}}}});
  EXPECT_TRUE(result.ok);

  ASSERT_EQ(notifier_->shown.size(), 2u);
  EXPECT_EQ(notifier_->shown[0].title, "Quillbay");
  EXPECT_EQ(notifier_->shown[0].body, body);
  EXPECT_EQ(notifier_->shown[1].body, "");
}

TEST_F(NotificationPluginTest, ANotificationTheSystemDropsStillSucceeds) {
  // The fake now reports failure, yet the page must see success, since showing is best effort.
  notifier_->accepts = false;
  const auto result =
      shell_.call("plugin:notification|notify", {{"options", {{"title", "Quillbay"}}}});
  EXPECT_TRUE(result.ok);
  // The attempt is recorded even when it is not accepted, which tells a dropped notification from
  // one that was never handed on.
  EXPECT_EQ(notifier_->shown.size(), 1u);
}

TEST_F(NotificationPluginTest, OtherShapesAreRefused) {
  // The title must be a non-empty string inside "options"; the second entry has it one level too
  // high. An unsupported option such as an icon path refuses the whole call, although the title is
  // valid.
  for (const nlohmann::json& args : {
           nlohmann::json::object(),
           nlohmann::json{{"title", "Quillbay"}, {"body", "x"}},
           nlohmann::json{{"options", "Quillbay"}},
           nlohmann::json{{"options", {{"body", "x"}}}},
           nlohmann::json{{"options", {{"title", ""}}}},
           nlohmann::json{{"options", {{"title", 5}}}},
           nlohmann::json{{"options", {{"title", "Quillbay"}, {"body", false}}}},
           nlohmann::json{{"options", {{"title", "Quillbay"}, {"icon", "/etc/x.png"}}}},
       }) {
    const auto result = shell_.call("plugin:notification|notify", args);
    EXPECT_FALSE(result.ok) << args;
    EXPECT_TRUE(result.value.is_string()) << args;
  }
  EXPECT_TRUE(notifier_->shown.empty());
}

}  // namespace
}  // namespace quillbay
