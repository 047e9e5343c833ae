// The running instance's side of a second start: what reaches its callback,
// and peers that connect without being a second start of ours.
#include "shell/plugins/single_instance.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>

#include "support/page_session.h"
#include "support/process.h"
#include "support/shell_harness.h"

namespace quillbay {
namespace {

using namespace std::chrono_literals;

// What the running instance was handed, in order.
class HandOvers {
 public:
  // The lock lets the callback record a start on one thread while the test reads or waits on
  // another.
  void add(const shell::SecondStart& start) {
    std::lock_guard lock(mutex_);
    starts_.push_back(start);
    arrived_.notify_all();
  }
  std::size_t count() {
    std::lock_guard lock(mutex_);
    return starts_.size();
  }
  // Waits until `count` starts have come in all since the fixture began, not `count` more, and
  // returns the one at that place, counted from one: wait_for(2) returns starts_[1] even if a
  // third is already there. `count` must be at least 1. After 20 s without enough starts the
  // answer is nullopt, so a test fails instead of hanging.
  std::optional<shell::SecondStart> wait_for(std::size_t count) {
    std::unique_lock lock(mutex_);
    arrived_.wait_for(lock, 20s, [&] { return starts_.size() >= count; });
    if (starts_.size() < count) return std::nullopt;
    return starts_[count - 1];
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<shell::SecondStart> starts_;
};

// A local peer of the instance's socket.
class Peer {
 public:
  explicit Peer(const std::filesystem::path& socket_path)
      : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    // Zeroed first and filled to one byte short of the end, so that sun_path stays terminated.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket_path.c_str(), sizeof address.sun_path - 1);
    // A failed connection is kept as a flag, so that each test can assert on it.
    connected_ = ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  }
  ~Peer() { close(); }
  bool connected() const { return connected_; }
  // False once the instance has closed its end.
  bool send(const std::string& data) {
    // MSG_NOSIGNAL makes a write to a closed connection fail with an error; without it SIGPIPE
    // would end the whole test process.
    return ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(data.size());
  }
  void close() {
    if (fd_ >= 0) ::close(fd_);
    // Forgetting the descriptor keeps the destructor from closing the same number again after an
    // explicit close.
    fd_ = -1;
  }

 private:
  int fd_;
  bool connected_ = false;
};

class SingleInstanceTest : public ::testing::Test {
 protected:
  std::filesystem::path socket_path() const {
    return home_.path() / "run/app.quillbay.desktop/instance.sock";
  }
  // The message has no end mark of its own: the peer's destructor closes the connection on return,
  // and that tells the instance the message is complete. A failed ASSERT leaves just this helper,
  // not the calling test.
  void hand_over(const std::string& message) {
    Peer peer(socket_path());
    ASSERT_TRUE(peer.connected());
    ASSERT_TRUE(peer.send(message));
  }

  // The order of these members matters. The harness runs inside the home and its callback writes
  // to hand_overs_, so it is declared last and destroyed first.
  testing::IsolatedHome home_;
  HandOvers hand_overs_;
  // Optional so that a test can end the instance with reset() and still look at the home it leaves
  // behind.
  std::optional<testing::ShellHarness> harness_{
      std::in_place, testing::test_config(), [this](shell::Builder& builder) {
        builder.plugin(std::make_unique<shell::SingleInstancePlugin>(
            std::vector<std::string>{"first"},
            [this](shell::App&, const shell::SecondStart& start) { hand_overs_.add(start); }));
      }};
};

TEST_F(SingleInstanceTest, APeerThatNeverEndsOrSendsTooMuchDoesNotBlockTheNextSecondStart) {
  // Stays open and silent to the end of the test, so both hand-overs below have to get past it.
  Peer idle(socket_path());
  ASSERT_TRUE(idle.connected());
  hand_over(R"({"args":["quillbay","one"],"cwd":"/one"})");
  const auto first = hand_overs_.wait_for(1);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->args, (std::vector<std::string>{"quillbay", "one"}));

  Peer flood(socket_path());
  ASSERT_TRUE(flood.connected());
  const std::string chunk(64 * 1024, ' ');
  bool refused = false;
  // Sends up to 64 chunks of 64 KiB, 4 MiB in all. The first ones may succeed, as the socket
  // buffers them; a later one must fail because the instance has closed its end.
  for (int i = 0; i < 64 && !refused; ++i) refused = !flood.send(chunk);
  EXPECT_TRUE(refused);
  hand_over(R"({"args":["quillbay","two"],"cwd":"/two"})");
  // The second entry must be the "/two" message, which also shows that neither the idle peer nor
  // the flood was taken for a start.
  const auto second = hand_overs_.wait_for(2);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->cwd, "/two");
}

// Waits for the next opening of `file` by any process.
class OpeningWatch {
 public:
  // The file must exist already: otherwise adding the watch fails and wait() returns false at
  // once.
  explicit OpeningWatch(const std::filesystem::path& file)
      : fd_(::inotify_init1(IN_CLOEXEC)), watch_(::inotify_add_watch(fd_, file.c_str(), IN_OPEN)) {}
  ~OpeningWatch() { ::close(fd_); }
  bool wait(std::chrono::milliseconds limit) {
    // The event is polled for but not read, so after one opening each further wait() would succeed
    // immediately.
    pollfd ready{fd_, POLLIN, 0};
    return watch_ >= 0 && ::poll(&ready, 1, static_cast<int>(limit.count())) == 1;
  }

 private:
  // Declared before watch_, whose initializer uses it.
  int fd_;
  int watch_;
};

// An ending instance no longer takes hand-overs but keeps the lock: a second
// start waits for the lock instead of handing over to it, and serves once the
// first has ended.
TEST_F(SingleInstanceTest, ASecondStartWhileTheInstanceEndsServesOnceItHasEnded) {
  auto& app = harness_->app();
  app.find_plugin<shell::SingleInstancePlugin>()->stop_serving(app);
  EXPECT_FALSE(std::filesystem::exists(socket_path()));

  // Set up before the child starts, so that its opening of the lock file cannot be missed.
  OpeningWatch lock_opened(socket_path().parent_path() / "instance.lock");
  testing::ChildProcess second(QUILLBAY_TEST_HOST, {}, {{"QUILLBAY_ANALYTICS_ENDPOINT", "off"}});
  // Only now is the child known to have reached the lock file. Ending the first instance earlier
  // could let the child find a free lock, and the waiting would go untested.
  ASSERT_TRUE(lock_opened.wait(20s));
  harness_.reset();  // the first instance's end lets the lock go

  EXPECT_TRUE(testing::wait_listening(second, 20s)) << second.standard_error();
  EXPECT_EQ(hand_overs_.count(), 0u);
  EXPECT_TRUE(std::filesystem::exists(socket_path()));
}

TEST_F(SingleInstanceTest, TheInstanceEndsWhileAPeerIsStillConnected) {
  Peer idle(socket_path());
  ASSERT_TRUE(idle.connected());
  // The peer is still open here, so an instance that waited for it to hang up would never finish
  // this reset.
  harness_.reset();
  EXPECT_FALSE(std::filesystem::exists(socket_path()));
}

TEST_F(SingleInstanceTest,
       ASecondStartWithArgumentsAndFolderThatAreNotUtf8HandsOverAndEndsWithZero) {
  // The byte 0xff occurs nowhere in valid UTF-8.
  const auto odd_folder = home_.path() / "folder-\xff";
  std::filesystem::create_directories(odd_folder);
  const auto here = std::filesystem::current_path();
  // The working directory belongs to the whole process. The child inherits it when it starts, and
  // the test then goes back so that later code is not affected.
  std::filesystem::current_path(odd_folder);
  testing::ChildProcess second(QUILLBAY_TEST_HOST, {"--name=\xfe\xff", "plain"},
                               {{"QUILLBAY_ANALYTICS_ENDPOINT", "off"}});
  std::filesystem::current_path(here);

  EXPECT_EQ(second.wait_exit(20s), 0) << second.standard_error();
  EXPECT_EQ(second.standard_error(), "");
  const auto start = hand_overs_.wait_for(1);
  ASSERT_TRUE(start);
  ASSERT_EQ(start->args.size(), 3u);
  // Each of the two invalid bytes is replaced by its own U+FFFD, whose UTF-8 form is EF BF BD.
  EXPECT_EQ(start->args[1], "--name=\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(start->args[2], "plain");
  EXPECT_EQ(start->cwd, (home_.path() / "folder-\xEF\xBF\xBD").string());
}

}  // namespace
}  // namespace quillbay
