// The folder picker and the confirmation as the page asks for them, and the
// options the shell does not support.
#include "shell/plugins/dialog_plugin.h"

#include <gtest/gtest.h>

#include "shell_plugins/support.h"

namespace quillbay {
namespace {

using platform::dialogs::MessageKind;

// Calls the dialog commands as the page would and checks both ends: the answer that comes back and
// the request that reached the fake. The test and the plugin share one FakeDialogs, so a test sets
// the next answer before a call and reads the recorded requests after it. A refused call must
// leave those records empty.
class DialogPluginTest : public ::testing::Test {
 protected:
  std::shared_ptr<testing::FakeDialogs> dialogs_ = std::make_shared<testing::FakeDialogs>();
  // Members are initialised in the order they are declared, so dialogs_ has to stand above shell_,
  // which copies the pointer into the plugin.
  testing::PluginShell shell_{std::make_unique<shell::DialogPlugin>(dialogs_)};
};

const nlohmann::json folder_options = {{"multiple", false}, {"directory", true}};

TEST_F(DialogPluginTest, TheFolderPickerAnswersThePathOrNull) {
  dialogs_->folder_answer = "/home/user/Exports";
  auto result = shell_.call("plugin:dialog|open", {{"options", folder_options}});
  EXPECT_TRUE(result.ok);
  EXPECT_EQ(result.value, "/home/user/Exports");

  // No folder chosen is a success with null, which the page can tell from a refusal, where ok is
  // false and the value is a text.
  dialogs_->folder_answer.reset();
  result = shell_.call(
      "plugin:dialog|open",
      {{"options", {{"directory", true}, {"title", "Target"}, {"defaultPath", "/srv"}}}});
  EXPECT_TRUE(result.ok);
  EXPECT_EQ(result.value, nullptr);

  ASSERT_EQ(dialogs_->folder_requests.size(), 2u);
  // Options the page leaves out stay unset in the request instead of turning into empty strings.
  EXPECT_FALSE(dialogs_->folder_requests[0].title);
  EXPECT_FALSE(dialogs_->folder_requests[0].start_folder);
  EXPECT_EQ(dialogs_->folder_requests[1].title, "Target");
  EXPECT_EQ(dialogs_->folder_requests[1].start_folder, "/srv");
}

TEST_F(DialogPluginTest, UnsupportedPickerOptionsAreRefusedBeforeAnyDialog) {
  // Only a single folder can be picked, so "directory" must be present and true: {"multiple":
  // false} alone is refused. An empty filter list is refused as well, and so are a relative start
  // folder and values of the wrong type.
  for (const nlohmann::json& args : {
           nlohmann::json::object(),
           nlohmann::json{{"options", {{"multiple", true}, {"directory", true}}}},
           nlohmann::json{{"options", {{"directory", false}}}},
           nlohmann::json{{"options", {{"multiple", false}}}},
           nlohmann::json{{"options", {{"directory", "yes"}}}},
           nlohmann::json{{"options", {{"directory", true}, {"filters", nlohmann::json::array()}}}},
           nlohmann::json{{"options", {{"directory", true}, {"defaultPath", "relative/dir"}}}},
           nlohmann::json{{"options", {{"directory", true}, {"title", 3}}}},
           nlohmann::json{{"options", "directory"}},
       }) {
    const auto result = shell_.call("plugin:dialog|open", args);
    EXPECT_FALSE(result.ok) << args;
    EXPECT_TRUE(result.value.is_string()) << args;
  }
  // Refusing after the dialog had been shown would also give an error, so the records are checked
  // too.
  EXPECT_TRUE(dialogs_->folder_requests.empty());
}

TEST_F(DialogPluginTest, ConfirmAnswersTheUsersChoice) {
  dialogs_->confirm_answer = true;
  auto result = shell_.call("plugin:dialog|confirm",
                            {{"message", "Delete?"}, {"title", "Quillbay"}, {"kind", "warning"}});
  EXPECT_EQ(result.value, true);
  dialogs_->confirm_answer = false;
  result = shell_.call("plugin:dialog|confirm", {{"message", "Sure?"}});
  // The user's "no" is a successful call with the value false, not an error.
  EXPECT_TRUE(result.ok);
  EXPECT_EQ(result.value, false);

  ASSERT_EQ(dialogs_->confirm_requests.size(), 2u);
  EXPECT_EQ(dialogs_->confirm_requests[0].message, "Delete?");
  EXPECT_EQ(dialogs_->confirm_requests[0].title, "Quillbay");
  EXPECT_EQ(dialogs_->confirm_requests[0].kind, MessageKind::Warning);
  // Without a title the dialog carries the product's name.
  EXPECT_EQ(dialogs_->confirm_requests[1].title, shell_.app().config().product_name);
  EXPECT_EQ(dialogs_->confirm_requests[1].kind, MessageKind::Info);
}

TEST_F(DialogPluginTest, ConfirmRefusesWhatItCannotShow) {
  // The last two have a valid message and fail on the rest: a kind that is not supported, and a
  // button label, which is refused instead of being dropped silently.
  for (const nlohmann::json& args : {
           nlohmann::json::object(),
           nlohmann::json{{"message", 1}},
           nlohmann::json{{"message", "x"}, {"kind", "question"}},
           nlohmann::json{{"message", "x"}, {"okLabel", "Delete"}},
       }) {
    const auto result = shell_.call("plugin:dialog|confirm", args);
    EXPECT_FALSE(result.ok) << args;
    EXPECT_TRUE(result.value.is_string()) << args;
  }
  EXPECT_TRUE(dialogs_->confirm_requests.empty());
}

TEST(DialogPluginWithoutDialogs, OffersNothing) {
  // With no dialogs behind it the plugin leaves its commands unavailable. The caller gets an error
  // and not false, which would read as the user's answer.
  testing::PluginShell shell(std::make_unique<shell::DialogPlugin>(nullptr));
  const auto result = shell.call("plugin:dialog|confirm", {{"message", "x"}});
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.value, "command plugin:dialog|confirm is not available");
}

}  // namespace
}  // namespace quillbay
