// The whole road of an update: the application, started from a temporary
// install folder, is driven over its loopback IPC; it finds an update on the
// fake endpoint, installs it over its own executable, relaunches, and the new
// executable runs.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <optional>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "fakes/fake_analytics.h"
#include "fakes/fake_update.h"
#include "net/http_client.h"
#include "support/temp_dir.h"

// Declared at global scope, since inside the namespace it would name a different variable.
extern char** environ;

namespace quillbay::update {
namespace {

namespace fs = std::filesystem;
using ::testing::EndsWith;
using ::testing::Not;

// An upper limit, not a delay: each wait returns as soon as its condition holds, so a generous
// value costs time only when a test fails.
constexpr auto patience = std::chrono::seconds(60);

// A file that cannot be opened gives an empty string, which then fails the comparison with the
// build.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The folders of one run: install folder, XDG folders and home, all removed at the end.
class RunFolders {
 public:
  RunFolders() {
    for (const char* name : {"install", "config", "data", "runtime", "home"})
      fs::create_directory(root_.path() / name);
    // The XDG rules ask for a runtime folder that only its owner can access, which is mode 0700.
    fs::permissions(root_.path() / "runtime", fs::perms::owner_all, fs::perm_options::replace);
  }
  fs::path operator/(const char* name) const { return root_.path() / name; }

 private:
  quillbay::testing::TempDir root_;
};

// The application as a child process whose standard output is read line by line.
class AppProcess {
 public:
  // Everything the child needs is built before fork. The child has only the forking thread, and a
  // lock held by another thread would stay locked in it, so it calls nothing but dup2, execve and
  // _exit.
  AppProcess(const fs::path& program, const std::vector<std::string>& settings) {
    int out[2];
    // Close-on-exec closes both pipe ends in the application; the copy that dup2 puts on
    // descriptor 1 does not carry the flag and stays open.
    if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
    // The given settings replace the inherited QUILLBAY_, XDG_ and HOME entries, so that the
    // developer's own configuration and folders stay out of the run.
    std::vector<std::string> environment = settings;
    for (char** entry = environ; *entry; ++entry) {
      const std::string_view text(*entry);
      if (text.starts_with("QUILLBAY_") || text.starts_with("XDG_") || text.starts_with("HOME="))
        continue;
      environment.emplace_back(text);
    }
    // Filled only once `environment` is complete, because these pointers lead into its strings and
    // growing the vector would move them.
    std::vector<char*> envp;
    for (auto& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string path = program.string();
    char* argv[] = {path.data(), nullptr};
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], 1);
      execve(path.c_str(), argv, envp.data());
      // Reached only when execve fails. _exit skips the destructors and buffered output that the
      // child inherited from the test program.
      _exit(127);
    }
    ::close(out[1]);
    // The parent has closed its own write end by now; otherwise the reader would never see the end
    // of the output. If the program fails to start, that end comes at once and wait_for_line need
    // not use up its patience.
    reader_ = std::thread([this, fd = out[0]] { read_lines(fd); });
  }
  ~AppProcess() {
    // Stopping comes first: the reader ends when the output closes, which a running application
    // prevents.
    stop();
    if (reader_.joinable()) reader_.join();
  }

  pid_t pid() const { return pid_; }

  // The next line from `from` on that starts with `prefix`, and its index.
  std::optional<std::pair<std::size_t, std::string>> wait_for_line(const std::string& prefix,
                                                                   std::size_t from) {
    std::unique_lock lock(mutex_);
    std::optional<std::pair<std::size_t, std::string>> found;
    // Lines that came before the call are found too, and they are searched before closed_ is
    // looked at, so a last line is not lost. Empty after a time-out or when the output ended
    // without a match.
    changed_.wait_for(lock, patience, [&] {
      for (std::size_t i = from; i < lines_.size(); ++i) {
        if (lines_[i].starts_with(prefix)) {
          found = std::pair{i, lines_[i]};
          return true;
        }
      }
      return closed_;
    });
    return found;
  }

  // Ends the application the way a session would (SIGTERM), forcibly when it hangs.
  void stop() {
    // Makes a second call harmless. After the child is reaped pid_ is -1, and kill with -1 would
    // signal every process the user may signal.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    // 300 rounds of 100 ms give the application about 30 seconds to leave. waitpid also reaps it,
    // so no zombie remains.
    for (int i = 0; i < 300; ++i) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ::kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  void read_lines(int fd) {
    std::string pending;
    char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      // A read can end in the middle of a line. The rest stays in `pending` until its newline
      // arrives, and text without a final newline is never reported.
      pending.append(buffer, static_cast<std::size_t>(n));
      std::lock_guard lock(mutex_);
      for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
        lines_.push_back(pending.substr(0, end));
        pending.erase(0, end + 1);
      }
      changed_.notify_all();
    }
    ::close(fd);
    std::lock_guard lock(mutex_);
    // Wakes waiters whose line can no longer come.
    closed_ = true;
    changed_.notify_all();
  }

  pid_t pid_ = -1;
  std::thread reader_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> lines_;
  bool closed_ = false;
};

// The page's side of the loopback host: calls over POST /ipc, events over /events.
class Page {
 public:
  // Exchanges the one-time look of the printed address for a session: the token from the line
  // opens the page, and the cookie of that answer accompanies all later calls.
  explicit Page(const std::string& listening_line) {
    static const std::regex form(R"(listening (http://127\.0\.0\.1:\d+)/\?token=([0-9a-f]+))");
    std::smatch match;
    if (!std::regex_search(listening_line, match, form))
      throw std::runtime_error("no listening line");
    origin_ = match[1];
    const auto opened =
        client_.send({net::Method::Get, origin_ + "/?token=" + match[2].str(), {}, std::nullopt});
    const std::string set_cookie = opened.headers.get("Set-Cookie").value_or("");
    // Keeps only the name and value: "a=b; Path=/" becomes "a=b".
    cookie_ = set_cookie.substr(0, set_cookie.find(';'));
    // Started last, because listen() reads origin_ and cookie_ without a lock.
    events_ = std::thread([this] { listen(); });
  }
  ~Page() {
    // The flag is looked at only when a chunk arrives, so the join waits for the next chunk or for
    // the end of the stream.
    stopping_ = true;
    if (events_.joinable()) events_.join();
  }

  nlohmann::json invoke(const nlohmann::json& call) const {
    try {
      const auto answer = client_.send({net::Method::Post,
                                        origin_ + "/ipc",
                                        {{"Cookie", cookie_}},
                                        net::json_body(call.dump())});
      return nlohmann::json::parse(answer.body);
    } catch (const std::exception& error) {
      // A failed call takes the shape of a refused one. The relaunch test needs this, as its
      // connection breaks when the application restarts.
      return {{"err", error.what()}};
    }
  }

  // Waits for an event whose payload's "event" is `name`; all events of `channel` so far.
  std::vector<nlohmann::json> events_until(const std::string& channel, const std::string& name) {
    std::unique_lock lock(mutex_);
    std::vector<nlohmann::json> found;
    // The predicate can run many times, so the list is rebuilt on each run. It looks only at the
    // newest event of the channel; after a time-out the caller gets whatever has arrived and must
    // check it.
    changed_.wait_for(lock, patience, [&] {
      found.clear();
      for (const auto& event : received_) {
        if (event["event"] == channel) found.push_back(event["payload"]);
      }
      return !found.empty() && found.back()["event"] == name;
    });
    return found;
  }

 private:
  // Until the application ends the stream, or this page goes.
  void listen() {
    std::string pending;
    try {
      client_.stream(
          {net::Method::Get, origin_ + "/events", {{"Cookie", cookie_}}, std::nullopt},
          [](const net::ResponseHead&) { return true; },
          [&](std::string_view chunk) {
            pending.append(chunk);
            // A blank line ends a message, and one chunk may hold several messages or part of one.
            // Blocks without the six characters "data: " in front are skipped.
            for (auto end = pending.find("\n\n"); end != std::string::npos;
                 end = pending.find("\n\n")) {
              const std::string message = pending.substr(0, end);
              pending.erase(0, end + 2);
              if (!message.starts_with("data: ")) continue;
              std::lock_guard lock(mutex_);
              received_.push_back(nlohmann::json::parse(message.substr(6)));
              changed_.notify_all();
            }
            return !stopping_;
          });
    } catch (const net::HttpError&) {
      // The application ended the stream.
    }
  }

  net::HttpClient client_;
  std::string origin_;
  std::string cookie_;
  std::atomic<bool> stopping_{false};
  std::thread events_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<nlohmann::json> received_;
};

TEST(UpdateRelaunch, InstallsTheUpdateAndRunsTheNewExecutable) {
  RunFolders folders;
  const fs::path installed = folders / "install" / "quillbay-test-host";
  fs::copy_file(QUILLBAY_TEST_HOST, installed);
  fs::permissions(installed, fs::perms(0755), fs::perm_options::replace);
  // The new build: the same program with a marker after its end, which the
  // loader ignores and this test can see.
  const std::string new_build = read_file(QUILLBAY_TEST_HOST) + "\nquillbay build 2.0.24\n";

  // Both fakes are declared before the application, so they are destroyed after it and can answer
  // it until it has stopped.
  fakes::FakeUpdateServer updates(new_build, "2.0.24");
  fakes::FakeAnalytics analytics;
  AppProcess app(installed,
                 {
                     "QUILLBAY_UPDATE_ENDPOINT=" + updates.endpoint(),
                     "QUILLBAY_UPDATE_PUBKEY=" + updates.pubkey(),
                     "QUILLBAY_ANALYTICS_ENDPOINT=" + analytics.endpoint(),
                     "QUILLBAY_ANALYTICS_KEY=phc_test0000000000000000000000000000000000000000",
                     "QUILLBAY_ABANINJA_IDP_BASE=http://127.0.0.1:9",
                     "QUILLBAY_ABANINJA_WEB_BASE=http://127.0.0.1:9",
                     "QUILLBAY_ABANINJA_API_BASE=http://127.0.0.1:9",
                     "QUILLBAY_SWIDOC_BASE=http://127.0.0.1:9",
                     "QUILLBAY_SWIDOC_WEB_BASE=http://127.0.0.1:9",
                     "XDG_CONFIG_HOME=" + (folders / "config").string(),
                     "XDG_DATA_HOME=" + (folders / "data").string(),
                     "XDG_RUNTIME_DIR=" + (folders / "runtime").string(),
                     "HOME=" + (folders / "home").string(),
                 });

  const auto first = app.wait_for_line("listening http://", 0);
  ASSERT_TRUE(first) << "the application did not start";
  std::future<nlohmann::json> relaunch;
  {
    Page page(first->second);
    const nlohmann::json checked = page.invoke({{"cmd", "plugin:updater|check"}});
    ASSERT_TRUE(checked.contains("ok")) << checked;
    const nlohmann::json offer = checked["ok"];
    ASSERT_TRUE(offer.is_object()) << checked;
    EXPECT_EQ(offer["version"], "2.0.24");
    EXPECT_EQ(offer["currentVersion"], "2.0.23");

    const nlohmann::json installed_answer = page.invoke(
        {{"cmd", "plugin:updater|download_and_install"}, {"args", {{"rid", offer["rid"]}}}});
    EXPECT_EQ(installed_answer, nlohmann::json({{"ok", nullptr}}));
    const auto progress = page.events_until("updater_download", "Finished");
    // At least Started, one Progress and Finished.
    ASSERT_GE(progress.size(), 3u);
    EXPECT_EQ(progress.front()["event"], "Started");
    EXPECT_EQ(progress.front()["data"]["contentLength"], new_build.size());
    std::size_t received = 0;
    for (const auto& event : progress) {
      if (event["event"] == "Progress") received += event["data"]["chunkLength"].get<std::size_t>();
    }
    EXPECT_EQ(received, new_build.size());
    // Compared inside EXPECT_TRUE, because EXPECT_EQ would print both executables on failure.
    EXPECT_TRUE(read_file(installed) == new_build) << "the installed file is not the new build";
    EXPECT_EQ(fs::status(installed).permissions(), fs::perms(0755));

    // Without oldVersion the shell refuses the call and nothing restarts.
    const nlohmann::json refused =
        page.invoke({{"cmd", "update_relaunch"}, {"args", {{"newVersion", "2.0.24"}}}});
    ASSERT_TRUE(refused.contains("err")) << refused;
    EXPECT_THAT(refused["err"].get<std::string>(), ::testing::HasSubstr("oldVersion"));

    // Never answers: the application restarts under it.
    relaunch = std::async(std::launch::async, [&page] {
      return page.invoke({{"cmd", "update_relaunch"},
                          {"args", {{"newVersion", "2.0.24"}, {"oldVersion", "2.0.23"}}}});
    });
    // The search starts after the first start's line, which would match again. Both lines reach
    // the same reader, since the relaunched program inherits the output.
    const auto second = app.wait_for_line("listening http://", first->first + 1);
    ASSERT_TRUE(second) << "the application did not come back";
    // The call has ended with the old process; invoke turned the broken connection into "err", so
    // "ok" must not appear.
    EXPECT_THAT(relaunch.get().dump(), Not(::testing::HasSubstr("\"ok\"")));

    // The relaunched process runs the installed file, not the replaced one.
    std::error_code error;
    // Relies on the relaunch keeping the process id. Linux adds " (deleted)" to this link when the
    // running file has been replaced on disk.
    const fs::path running = fs::read_symlink("/proc/" + std::to_string(app.pid()) + "/exe", error);
    EXPECT_FALSE(error);
    EXPECT_EQ(running, installed);
    EXPECT_THAT(running.string(), Not(EndsWith("(deleted)")));
    EXPECT_TRUE(read_file("/proc/" + std::to_string(app.pid()) + "/exe") == new_build)
        << "the relaunched process does not run the new build";

    Page relaunched(second->second);
    EXPECT_TRUE(relaunched.invoke({{"cmd", "plugin:updater|check"}}).contains("ok"));
    // Opened, Updated, and Opened again by the new process.
    EXPECT_GE(analytics.wait_for(3, patience), 3u);
    // Stopping here, before `relaunched` is destroyed, ends the event stream that its destructor
    // waits for.
    app.stop();
  }

  const auto updated = analytics.records_of("Application Updated");
  ASSERT_EQ(updated.size(), 1u);
  EXPECT_EQ(updated[0]["properties"]["New Version"], "2.0.24");
  EXPECT_EQ(updated[0]["properties"]["Old Version"], "2.0.23");
  const auto opened = analytics.records_of("Application Opened");
  ASSERT_EQ(opened.size(), 2u);
  // Each start of the application reports under its own id.
  EXPECT_NE(opened[0]["$distinct_id"], opened[1]["$distinct_id"]);
}

}  // namespace
}  // namespace quillbay::update
