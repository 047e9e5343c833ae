// The loopback test host as a browser and other local programs reach it:
// only our own page's JSON calls run, event streams leave threads for calls,
// a call's size is capped, and the page's files come with their types and,
// for HTML, the content-security policy.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <csignal>
#include <fstream>
#include <mutex>
#include <thread>

#include "support/page_session.h"
#include "support/shell_harness.h"

namespace quillbay {
namespace {

using namespace std::chrono_literals;
using testing::ChildProcess;

constexpr const char* abaninja_web = "http://127.0.0.1:7101";
constexpr const char* abaninja_api = "http://127.0.0.1:7102";
constexpr const char* swidoc_web = "http://127.0.0.1:7103";

struct Answer {
  int status = 0;  // 0: no answer
  std::string body;
  httplib::Headers headers;
};

Answer answer_of(const httplib::Result& result) {
  if (!result) return {};
  return {result->status, result->body, result->headers};
}

// A page of ours as the host sees it: the address from its listening line and
// the cookie that its token buys.
class LoopbackHostTest : public ::testing::Test {
 protected:
  // A host that stops reading a call it refuses closes while we still send.
  static void SetUpTestSuite() { std::signal(SIGPIPE, SIG_IGN); }

  void SetUp() override {
    host_ = std::make_unique<ChildProcess>(
        QUILLBAY_TEST_HOST, std::vector<std::string>{},
        std::map<std::string, std::string>{{"HOME", dir_.path().string()},
                                           {"XDG_CONFIG_HOME", (dir_.path() / "config").string()},
                                           {"XDG_DATA_HOME", (dir_.path() / "data").string()},
                                           {"XDG_RUNTIME_DIR", (dir_.path() / "run").string()},
                                           {"QUILLBAY_ANALYTICS_ENDPOINT", "off"},
                                           {"QUILLBAY_ABANINJA_WEB_BASE", abaninja_web},
                                           {"QUILLBAY_ABANINJA_API_BASE", abaninja_api},
                                           {"QUILLBAY_SWIDOC_WEB_BASE", swidoc_web},
                                           {"QUILLBAY_TEST_RECORD", record_file().string()}});
    const auto address = testing::wait_listening(*host_, 20s);
    ASSERT_TRUE(address) << host_->standard_error();
    port_ = address->port;
    cookie_ = testing::PageSession(*address).cookie();
  }

  std::string own_host() const { return "127.0.0.1:" + std::to_string(port_); }
  std::string own_origin() const { return "http://" + own_host(); }

  httplib::Client client() const {
    httplib::Client client("127.0.0.1", port_);
    client.set_read_timeout(20s);
    return client;
  }

  Answer post(const std::string& body, const std::string& content_type,
              httplib::Headers headers = {}) const {
    headers.emplace("Cookie", cookie_);
    return answer_of(client().Post("/ipc", headers, body, content_type.c_str()));
  }

  // A call that leaves a trace: the notification it asks for is recorded.
  static std::string notify(const std::string& body) {
    return nlohmann::json{{"cmd", "plugin:notification|notify"},
                          {"args", {{"options", {{"title", "Quillbay"}, {"body", body}}}}}}
        .dump();
  }

  std::vector<std::string> notified() const {
    std::vector<std::string> bodies;
    std::ifstream in(record_file());
    for (std::string line; std::getline(in, line);) {
      bodies.push_back(nlohmann::json::parse(line).value("body", ""));
    }
    return bodies;
  }

  std::filesystem::path record_file() const { return dir_.path() / "record.jsonl"; }

  testing::TempDir dir_;
  std::unique_ptr<ChildProcess> host_;
  int port_ = 0;
  std::string cookie_;
};

TEST_F(LoopbackHostTest, RunsOnlyJsonCallsOfOurOwnPage) {
  struct Case {
    std::string name;
    std::string content_type;
    httplib::Headers headers;
    int status;
  };
  const std::string other_port = "http://127.0.0.1:" + std::to_string(port_ + 1);
  const Case cases[] = {
      {"a call of the page", "application/json", {}, 200},
      {"with a character set", "application/json; charset=UTF-8", {}, 200},
      {"in capitals", "Application/JSON", {}, 200},
      {"from our own origin", "application/json", {{"Origin", own_origin()}}, 200},
      // Posts that another page may send without asking first.
      {"as plain text", "text/plain", {}, 415},
      {"as a form", "application/x-www-form-urlencoded", {}, 415},
      {"as a multipart form", "multipart/form-data; boundary=x", {}, 415},
      {"without a type", "", {}, 415},
      {"as another JSON type", "application/json-patch+json", {}, 415},
      {"from a page on another port", "application/json", {{"Origin", other_port}}, 403},
      {"from another site", "application/json", {{"Origin", "http://attacker.example"}}, 403},
      {"from an opaque origin", "application/json", {{"Origin", "null"}}, 403},
      {"to another name",
       "application/json",
       {{"Host", "attacker.example:" + std::to_string(port_)}},
       403},
  };
  std::vector<std::string> accepted;
  for (const Case& c : cases) {
    const Answer answer = post(notify(c.name), c.content_type, c.headers);
    EXPECT_EQ(answer.status, c.status) << c.name << ": " << answer.body;
    if (c.status == 200) {
      EXPECT_EQ(answer.body, R"({"ok":null})") << c.name;
      accepted.push_back(c.name);
    }
  }
  EXPECT_EQ(notified(), accepted);
}

TEST_F(LoopbackHostTest, AnswersACallUncompressedWhateverTheClientAccepts) {
  const Answer answer =
      post(notify("plain"), "application/json", {{"Accept-Encoding", "gzip, deflate, br"}});
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(answer.headers.count("Content-Encoding"), 0u);
  EXPECT_EQ(answer.body, R"({"ok":null})");
}

// A connection that asked for the event stream and holds it open.
class EventStream {
 public:
  EventStream(int port, const std::string& host, const std::string& cookie)
      : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    timeval limit{20, 0};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return;
    const std::string request = "GET /events HTTP/1.1\r\nHost: " + host + "\r\nCookie: " + cookie +
                                "\r\nAccept: text/event-stream\r\n\r\n";
    if (send(fd_, request.data(), request.size(), MSG_NOSIGNAL) < 0) return;
    while (head_.find("\r\n\r\n") == std::string::npos && read_some(head_)) {
    }
  }
  ~EventStream() { ::close(fd_); }
  EventStream(const EventStream&) = delete;
  EventStream& operator=(const EventStream&) = delete;

  bool opened() const { return head_.starts_with("HTTP/1.1 200"); }

  // Reads on until the host closes the stream; false when it stays open
  // (keep-alive lines go on arriving) for `limit`.
  bool closed_by_host(std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::string rest;
    while (read_some(rest) && std::chrono::steady_clock::now() < deadline) {
    }
    return end_seen_;
  }

 private:
  bool read_some(std::string& into) {
    char buffer[4096];
    const ssize_t got = recv(fd_, buffer, sizeof buffer, 0);
    if (got == 0) end_seen_ = true;
    if (got <= 0) return false;
    into.append(buffer, static_cast<std::size_t>(got));
    return true;
  }

  int fd_;
  std::string head_;
  bool end_seen_ = false;
};

TEST_F(LoopbackHostTest, EventStreamsLeaveThreadsForCalls) {
  // As many streams as the host has server threads: each holds one.
  std::vector<std::unique_ptr<EventStream>> streams;
  for (int i = 0; i < 64; ++i) {
    streams.push_back(std::make_unique<EventStream>(port_, own_host(), cookie_));
    ASSERT_TRUE(streams.back()->opened()) << "stream " << i;
  }
  const Answer answer = post(notify("after the streams"), "application/json");
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(answer.body, R"({"ok":null})");
  // The oldest streams gave way to the newer ones.
  EXPECT_TRUE(streams.front()->closed_by_host(30s));
}

// Connections that each send a request line and then trickle a header, one
// byte a second, without ever ending it: no single read waits long, and
// only a deadline on the whole of the headers ends them.
class TricklingConnections {
 public:
  TricklingConnections(int port, int count) {
    if (pipe(stop_) != 0) return;
    for (int i = 0; i < count; ++i) {
      const int fd = socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_port = htons(static_cast<std::uint16_t>(port));
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      const std::string start = "GET / HTTP/1.1\r\nX-Slow: ";
      if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
          send(fd, start.data(), start.size(), MSG_NOSIGNAL) < 0) {
        ::close(fd);
        continue;
      }
      open_.push_back(fd);
    }
    connected_ = open_.size();
    trickler_ = std::thread([this] { trickle(); });
  }
  ~TricklingConnections() {
    if (write(stop_[1], "x", 1) < 0) {
    }
    if (trickler_.joinable()) trickler_.join();
    for (const int fd : open_) ::close(fd);
    ::close(stop_[0]);
    ::close(stop_[1]);
  }
  TricklingConnections(const TricklingConnections&) = delete;
  TricklingConnections& operator=(const TricklingConnections&) = delete;

  std::size_t connected() const { return connected_; }

  // Waits until the host has closed every one of them; false when some are
  // still open after `limit`.
  bool all_closed_by_host(std::chrono::seconds limit) {
    std::unique_lock lock(mutex_);
    return all_closed_.wait_for(lock, limit, [&] { return open_.empty(); });
  }

 private:
  // Each second, or as soon as the host closes one: a closed one is let go,
  // every other one gets its next byte.
  void trickle() {
    for (;;) {
      std::vector<pollfd> watched{{stop_[0], POLLIN, 0}};
      {
        std::lock_guard lock(mutex_);
        for (const int fd : open_) watched.push_back({fd, POLLIN, 0});
      }
      if (poll(watched.data(), watched.size(), 1000) < 0 || watched[0].revents) return;
      std::lock_guard lock(mutex_);
      for (std::size_t i = 1; i < watched.size(); ++i) {
        char byte;
        if (watched[i].revents && recv(watched[i].fd, &byte, 1, MSG_DONTWAIT) <= 0) {
          ::close(watched[i].fd);
          open_.erase(std::find(open_.begin(), open_.end(), watched[i].fd));
        } else {
          send(watched[i].fd, "a", 1, MSG_NOSIGNAL);
        }
      }
      if (open_.empty()) all_closed_.notify_all();
    }
  }

  int stop_[2] = {-1, -1};
  std::mutex mutex_;
  std::condition_variable all_closed_;
  std::vector<int> open_;
  std::size_t connected_ = 0;
  std::thread trickler_;
};

TEST_F(LoopbackHostTest, ConnectionsThatStallInTheirHeadersDoNotHoldOffACall) {
  // More than the host has server threads.
  TricklingConnections stalled(port_, 70);
  ASSERT_EQ(stalled.connected(), 70u);
  // Answered at the latest once the host's deadline for headers has passed;
  // without one they would hold every server thread for as long as they trickle.
  const Answer answer = post(notify("past the stalled connections"), "application/json");
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(answer.body, R"({"ok":null})");
  EXPECT_TRUE(stalled.all_closed_by_host(30s));
}

TEST_F(LoopbackHostTest, ACallLargerThanTheCapIsNotReadAndTheHostGoesOn) {
  const std::string huge(5 * 1024 * 1024, 'x');
  const Answer with_length = post(huge, "application/json");
  EXPECT_EQ(with_length.status, 413);

  // Without a length the host stops reading once the cap is passed, and may
  // close before the sender has finished.
  httplib::Client chunked = client();
  std::size_t sent = 0;
  const auto result = chunked.Post(
      "/ipc", {{"Cookie", cookie_}},
      [&](std::size_t, httplib::DataSink& sink) {
        if (sent >= huge.size()) {
          sink.done();
          return true;
        }
        const std::size_t piece = 64 * 1024;
        sent += piece;
        return sink.write(huge.data(), piece);
      },
      "application/json");
  if (result) {
    EXPECT_EQ(result->status, 413);
  }

  EXPECT_EQ(post(notify("after the large calls"), "application/json").body, R"({"ok":null})");
  EXPECT_EQ(notified(), std::vector<std::string>{"after the large calls"});
}

TEST_F(LoopbackHostTest, ServesThePagesFilesWithTheirTypesAndThePolicyOnHtmlOnly) {
  const std::string policy =
      std::string("default-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' ") +
      abaninja_web + " " + abaninja_api + " " + swidoc_web +
      "; font-src 'self'; connect-src 'self' ipc://localhost http://ipc.localhost";
  struct Case {
    std::string path;
    int status;
    std::string type;
    bool html;
  };
  const Case cases[] = {
      {"/", 200, "text/html", true},
      {"/index.html", 200, "text/html", true},
      // A reload on one of the page's routes.
      {"/history", 200, "text/html", true},
      {"/logo.svg", 200, "image/svg+xml", false},
      {"/banner_inverted.svg", 200, "image/svg+xml", false},
      {"/locales/de/translation.json", 200, "application/json", false},
      {"/missing.svg", 404, "", false},
      {"/LOGO.SVG", 404, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const Answer answer = answer_of(client().Get(c.path.c_str(), {{"Cookie", cookie_}}));
    EXPECT_EQ(answer.status, c.status);
    if (c.status != 200) continue;
    const auto type = answer.headers.find("Content-Type");
    EXPECT_EQ(type == answer.headers.end() ? "" : type->second, c.type);
    const auto csp = answer.headers.find("Content-Security-Policy");
    if (c.html) {
      ASSERT_NE(csp, answer.headers.end());
      EXPECT_EQ(csp->second, policy);
      EXPECT_NE(answer.body.find(R"(<div id="root">)"), std::string::npos);
    } else {
      EXPECT_EQ(csp, answer.headers.end());
    }
  }
}

}  // namespace
}  // namespace quillbay
