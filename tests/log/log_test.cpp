// The log's line form and the record every application error writes.
#include "log/log.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "domain/app_error.h"
#include "support/shell_harness.h"

namespace quillbay {
namespace {

// The log opens in the constructor's body, when dir_ already exists, and shuts down in the
// destructor's body, before dir_ is destroyed.
class LogFile : public ::testing::Test {
 protected:
  LogFile() { log::init(dir_.path()); }
  ~LogFile() override { log::shutdown(); }
  // Reads the file while the logger is still installed, so a record must have reached the file by
  // the time the logging call returns.
  std::string text() const {
    std::ifstream in(dir_.path() / log::file_name);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }
  testing::TempDir dir_;
};

TEST(LogLine, HasDateTimeLevelAndTargetInBracketsInUtc) {
  using namespace std::chrono;
  // The 750 ms check that fractions are cut and not rounded: the line must say 07:08:09, not
  // 07:08:10.
  const auto when = sys_days{2024y / March / 5} + 7h + 8min + 9s + 750ms;
  EXPECT_EQ(log::format_line(log::Level::Warn, "quillbay::swidoc", "a message", when),
            "[2024-03-05][07:08:09][WARN][quillbay::swidoc] a message");
  // An empty message still leaves the space after the last bracket.
  EXPECT_EQ(log::format_line(log::Level::Error, "t", "", when),
            "[2024-03-05][07:08:09][ERROR][t] ");
}

TEST(LogLine, RecordsBeforeTheLoggerIsInstalledAreDropped) {
  // Holds only if no earlier test left a logger installed, which is why LogFile shuts its own
  // down.
  ASSERT_FALSE(log::installed());
  log::error("quillbay::x", "nowhere");  // must neither fail nor crash
  EXPECT_EQ(new_app_error("download/sqlite-failed", "x").code(), "download/sqlite-failed");
}

TEST_F(LogFile, KeepsInfoAndAboveOnly) {
  log::write(log::Level::Debug, "t", "debug line");
  log::write(log::Level::Trace, "t", "trace line");
  log::info("t", "info line");
  const std::string lines = text();
  EXPECT_EQ(lines.find("debug line"), std::string::npos);
  EXPECT_EQ(lines.find("trace line"), std::string::npos);
  EXPECT_NE(lines.find("][INFO][t] info line\n"), std::string::npos);
}

TEST_F(LogFile, AnApplicationErrorLogsItsReasonUnderItsArea) {
  struct Case {
    std::string code, message, expected;
  };
  // The part before the first slash names the area and the next part the reason. "x" has no
  // reason, so the message stands alone, and "a/b/c" logs "b" while its "c" is left out.
  const Case cases[] = {
      {"download/sqlite-failed", "x", "[ERROR][quillbay::download] sqlite-failed: x\n"},
      {"x", "only the message", "[ERROR][quillbay::x] only the message\n"},
      {"a/b/c", "m", "[ERROR][quillbay::a] b: m\n"},
  };
  // The log grows from case to case, so each expected text must differ from those of the earlier
  // cases.
  for (const Case& c : cases) {
    const AppError error = new_app_error(c.code, c.message);
    EXPECT_EQ(error.code(), c.code);  // the whole code, also with two slashes
    EXPECT_EQ(serialize_app_error(error), (nlohmann::json{{"code", c.code}}));
    EXPECT_NE(text().find(c.expected), std::string::npos) << c.expected;
  }
}

TEST_F(LogFile, FileSystemFailuresAreDescribedWithoutTheirPaths) {
  const std::filesystem::path secret = dir_.path() / "home-of-someone" / "missing";
  try {
    // The parent folders don't exist and create_directory makes just the last one, so it fails
    // with code 2, no such file or directory.
    or_app_error("download/create-folder-failed", [&] {
      std::filesystem::create_directory(secret / "a" / "b");
      return 0;
    });
    FAIL() << "no error";
  } catch (const AppError& error) {
    EXPECT_EQ(error.code(), "download/create-folder-failed");
  }
  const std::string lines = text();
  EXPECT_NE(lines.find("create-folder-failed: Io { kind: generic, code: 2"), std::string::npos)
      << lines;
  // The text of a std::filesystem error normally quotes the paths involved, so logging it as it is
  // would fail here.
  EXPECT_EQ(lines.find("home-of-someone"), std::string::npos) << lines;
}

}  // namespace
}  // namespace quillbay
