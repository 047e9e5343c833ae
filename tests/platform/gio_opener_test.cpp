// The Linux opener against a private bus: the file manager's ShowItems call,
// the fallback to the containing folder, and what reaches the launcher.
#include "platform/opener/gio_opener.h"

#include <gtest/gtest.h>

#include "platform/dbus_fakes.h"

namespace quillbay {
namespace {

using platform::opener::GioOpener;
using platform::opener::OpenerError;

// GDBus checks incoming arguments against this description, so a ShowItems call with other types
// is refused before it reaches the recorder.
constexpr const char* file_manager_xml = R"(
<node><interface name="org.freedesktop.FileManager1">
  <method name="ShowItems"><arg type="as" direction="in"/><arg type="s" direction="in"/></method>
</interface></node>)";

class GioOpenerTest : public ::testing::Test {
 protected:
  // The launcher keeps a pointer to the fixture and reads launcher_fails_ at each launch, so the
  // flag also affects openers made earlier. A failing launch throws before anything is recorded.
  GioOpener opener(std::optional<std::string> address) {
    return GioOpener(
        [this](const std::string& uri) {
          if (launcher_fails_) throw OpenerError("no application could open the item");
          launched_.push_back(uri);
        },
        std::move(address));
  }
  // ShowItems has no output arguments, so a null reply fits. The caller holds the service in the
  // test body, where it is destroyed before the fixture's bus.
  std::unique_ptr<testing::FakeService> file_manager() {
    return std::make_unique<testing::FakeService>(bus_.address(), "org.freedesktop.FileManager1",
                                                  "/org/freedesktop/FileManager1", file_manager_xml,
                                                  [](const std::string&) { return nullptr; });
  }

  testing::PrivateBus bus_;
  std::vector<std::string> launched_;
  bool launcher_fails_ = false;
};

TEST_F(GioOpenerTest, RevealAsksTheFileManagerToShowTheItems) {
  const auto manager = file_manager();
  opener(bus_.address()).reveal({"/srv/Quillbay/2025/Rechnung 1.pdf", "/srv/logs"});
  const auto calls = manager->calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].method, "ShowItems");
  // The space in the file name becomes %20, and the folder is passed as an item itself, not
  // replaced by its parent.
  EXPECT_EQ(calls[0].parameters,
            "(['file:///srv/Quillbay/2025/Rechnung%201.pdf', 'file:///srv/logs'], '')");
  EXPECT_TRUE(launched_.empty());
}

// Nobody owns the file manager's name here. x.pdf and y.pdf share /srv/a, so three items give two
// launches, in order of first appearance.
TEST_F(GioOpenerTest, WithoutAFileManagerEachContainingFolderOpensOnce) {
  opener(bus_.address()).reveal({"/srv/a/x.pdf", "/srv/a/y.pdf", "/srv/b/z.pdf"});
  EXPECT_EQ(launched_, (std::vector<std::string>{"file:///srv/a", "file:///srv/b"}));
}

TEST_F(GioOpenerTest, WithoutABusTheContainingFolderOpens) {
  // No socket exists at this path, so the connection itself fails, unlike the test above where
  // only the service is absent.
  opener("unix:path=/nonexistent/quillbay-bus").reveal({"/srv/a/x.pdf"});
  EXPECT_EQ(launched_, std::vector<std::string>{"file:///srv/a"});
}

// In a path, # becomes %23 and % becomes %25; left bare they would read as a fragment or an
// escape. The mailto address is already a URI and passes unchanged.
TEST_F(GioOpenerTest, FilesAndUrlsReachTheLauncherAsUris) {
  auto subject = opener(bus_.address());
  subject.open_file("/srv/Quillbay/Gutschrift #3 100%.pdf");
  subject.open_url("mailto:support@quillbay.example");
  EXPECT_EQ(launched_,
            (std::vector<std::string>{"file:///srv/Quillbay/Gutschrift%20%233%20100%25.pdf",
                                      "mailto:support@quillbay.example"}));
}

TEST_F(GioOpenerTest, AFallbackThatFailsIsAnError) {
  launcher_fails_ = true;
  EXPECT_THROW(opener(bus_.address()).reveal({"/srv/a/x.pdf"}), OpenerError);
  EXPECT_THROW(opener(bus_.address()).open_file("/srv/a/x.pdf"), OpenerError);
}

}  // namespace
}  // namespace quillbay
