// The loopback host's dialogs: answers taken in order, and a script that
// does not fit the dialog is an error of that dialog.
#include "platform/dialogs/scripted_dialogs.h"

#include <gtest/gtest.h>

namespace quillbay {
namespace {

using platform::dialogs::ConfirmRequest;
using platform::dialogs::DialogError;
using platform::dialogs::FolderRequest;
using platform::dialogs::ScriptedDialogs;

TEST(ScriptedDialogs, AnswersInOrderUntilTheScriptEnds) {
  std::vector<nlohmann::json> recorded;
  // The braces build a JSON array of three answers: a path, a refusal, and null for a folder
  // dialog that was cancelled.
  ScriptedDialogs dialogs(nlohmann::json{"/srv/a", false, nullptr},
                          [&](const nlohmann::json& entry) { recorded.push_back(entry); });
  EXPECT_EQ(dialogs.pick_folder({"Target", "/srv"}), std::filesystem::path("/srv/a"));
  EXPECT_FALSE(dialogs.confirm({"Delete?", "Quillbay", platform::dialogs::MessageKind::Error}));
  EXPECT_EQ(dialogs.pick_folder({}), std::nullopt);
  EXPECT_THROW(dialogs.confirm({"Again?", "Quillbay"}), DialogError);
  // The fourth dialog threw for want of an answer and is still recorded, so recording comes before
  // the answer is taken.
  ASSERT_EQ(recorded.size(), 4u);
  EXPECT_EQ(
      recorded[0],
      (nlohmann::json{{"call", "pick_folder"}, {"title", "Target"}, {"startFolder", "/srv"}}));
  EXPECT_EQ(recorded[1]["kind"], "error");
}

TEST(ScriptedDialogs, AnAnswerOfTheWrongKindFailsThatDialog) {
  // The recorder is irrelevant here, so it drops its entries.
  const auto ignore = [](const nlohmann::json&) {};
  EXPECT_THROW(ScriptedDialogs(nlohmann::json{true}, ignore).pick_folder({}), DialogError);
  EXPECT_THROW(ScriptedDialogs(nlohmann::json{3}, ignore).pick_folder({}), DialogError);
  EXPECT_THROW(ScriptedDialogs(nlohmann::json{"/srv"}, ignore).confirm({"x", "y"}), DialogError);
  // Null means cancelled for a folder dialog, but a confirmation accepts just true or false.
  EXPECT_THROW(ScriptedDialogs(nlohmann::json{nullptr}, ignore).confirm({"x", "y"}), DialogError);
  // A pair that starts with a string makes nlohmann::json build an object, {"a": true}. A script
  // that is no array is refused on construction, before any dialog opens.
  EXPECT_THROW(ScriptedDialogs(nlohmann::json{{"a", true}}, ignore), std::invalid_argument);
}

}  // namespace
}  // namespace quillbay
