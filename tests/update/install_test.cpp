/*
 * Replaces a program file in a temporary install folder and checks its content, mode and
 * neighbours afterwards. The refusal cases check that a failed install throws InstallError and
 * leaves the folder as it was.
 */
#include "update/install.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "update/update_folder.h"

namespace quillbay::update {
namespace {

using testing::InstallFolder;

TEST(InstallExecutable, ReplacesTheProgramKeepingItsMode) {
  for (const mode_t mode : {mode_t{0755}, mode_t{0700}, mode_t{0750}}) {
    InstallFolder install("old build", mode);
    const std::string build(200'000, 'n');
    install_executable(install.executable(), build);
    EXPECT_EQ(install.contents(), build);
    EXPECT_EQ(install.mode(), mode);
    // One entry means that no temporary file stays beside the program.
    EXPECT_EQ(install.entries(), 1u);
  }
}

TEST(InstallExecutable, ChangesNothingWhenTheProgramIsMissing) {
  InstallFolder install;
  std::filesystem::remove(install.executable());
  try {
    install_executable(install.executable(), "new build");
    ADD_FAILURE() << "installed";
  } catch (const InstallError& error) {
    // The message must not reveal the install path.
    EXPECT_THAT(error.what(), ::testing::Not(::testing::HasSubstr(install.folder().string())));
  }
  EXPECT_EQ(install.entries(), 0u);
}

TEST(InstallExecutable, RefusesWhatIsNoRegularFile) {
  InstallFolder install;
  EXPECT_THROW(install_executable(install.folder(), "new build"), InstallError);
  EXPECT_EQ(install.contents(), "old build");
  EXPECT_EQ(install.entries(), 1u);
}

TEST(RunningExecutable, IsThisTestProgram) {
  // Tied to the name of the built test binary; renaming that target breaks this test.
  EXPECT_EQ(running_executable().filename(), "test_update");
}

}  // namespace
}  // namespace quillbay::update
