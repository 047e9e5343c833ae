#include "shell/hosts/loopback_host.h"

#include <httplib.h>
#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <future>
#include <iostream>
#include <list>
#include <mutex>
#include <thread>

#include "domain/json_codec.h"
#include "net/headers.h"
#include "platform/credentials/secret_service_store.h"
#include "platform/dialogs/scripted_dialogs.h"
#include "platform/notify/recording_notifier.h"
#include "platform/opener/recording_opener.h"
#include "shell/assets.h"
#include "shell/hosts/header_deadline.h"
#include "shell/main_queue.h"

namespace quillbay::shell {
namespace {

constexpr const char* cookie_name = "quillbay_token";

// Server threads: event streams hold theirs for as long as they are open, so
// they get only part of them, and the rest stays for calls.
constexpr std::size_t server_threads = 64;
constexpr std::size_t max_event_streams = 16;

// Far above any call the page makes.
constexpr std::size_t max_call_size = 4 * 1024 * 1024;

// The page's requests come whole at once over the loopback interface.
constexpr std::chrono::seconds header_deadline{2};

// Only a fetch with a JSON body can carry a call: a form or a text/plain
// POST from another page needs no preflight.
bool is_json_call(const httplib::Request& request) {
  const std::string value = request.get_header_value("Content-Type");
  std::string_view type = std::string_view(value).substr(0, value.find(';'));
  while (!type.empty() && (type.back() == ' ' || type.back() == '\t')) type.remove_suffix(1);
  return net::header_name_equals(type, "application/json");
}

std::string random_token() {
  unsigned char bytes[24];
  if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("no random source");
  static constexpr char digits[] = "0123456789abcdef";
  std::string token;
  for (unsigned char byte : bytes) {
    // High half first: the byte 0xa7 becomes `a7`, so 24 bytes give 48 characters, none of which
    // needs escaping in a URL or a cookie.
    token += digits[byte >> 4];
    token += digits[byte & 15];
  }
  return token;
}

bool same_secret(const std::string& a, const std::string& b) {
  // The sizes are compared first because CRYPTO_memcmp reads the same number of bytes from both;
  // its running time does not depend on where they differ.
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

// Without a window, what would reach the desktop is appended to the file
// named by QUILLBAY_TEST_RECORD, one JSON object a line; nowhere when unset.
using Record = std::function<void(const nlohmann::json&)>;

Record record_sink() {
  const char* file = std::getenv("QUILLBAY_TEST_RECORD");
  if (!file || !*file) return [](const nlohmann::json&) {};
  // A std::function must be copyable and a mutex is not. Sharing it by pointer also makes all
  // copies of the sink take the same lock, so lines from different threads do not mix.
  auto mutex = std::make_shared<std::mutex>();
  return [mutex, path = std::string(file)](const nlohmann::json& entry) {
    std::lock_guard lock(*mutex);
    // The file is opened and closed for each entry, so a reader finds a line as soon as the sink
    // returns.
    std::ofstream(path, std::ios::app)
        << entry.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << std::endl;
  };
}

// The answers of the dialogs, in order: QUILLBAY_TEST_DIALOG_ANSWERS holds a
// JSON list (a folder path or null for a folder picker, a boolean for a
// confirmation); none when unset.
nlohmann::json scripted_answers() {
  const char* text = std::getenv("QUILLBAY_TEST_DIALOG_ANSWERS");
  if (!text || !*text) return nlohmann::json::array();
  nlohmann::json answers;
  try {
    answers = domain::parse_json_strict(text);
  } catch (const std::exception&) {
    // Refused below, like any other text that is no list.
  }
  if (!answers.is_array()) {
    throw std::runtime_error("QUILLBAY_TEST_DIALOG_ANSWERS is not a JSON list");
  }
  return answers;
}

// One page's event stream.
struct Subscriber {
  // Guards `pending` and `closed`; `ready` is signalled after either changes.
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<std::string> pending;
  bool closed = false;
};

void end_stream(Subscriber& subscriber) {
  std::lock_guard hold(subscriber.mutex);
  subscriber.closed = true;
  subscriber.ready.notify_all();
}

class LoopbackHost : public Host {
 public:
  ~LoopbackHost() override { destroy(); }

  PlatformLayers platform(const AppConfig&) override {
    const Record record = record_sink();
    return {std::make_shared<platform::dialogs::ScriptedDialogs>(scripted_answers(), record),
            std::make_shared<platform::notify::RecordingNotifier>(record),
            std::make_shared<platform::opener::RecordingOpener>(record),
            platform::credentials::secret_service_stores};
  }

  void create(App& app) override {
    app_ = &app;
    token_ = random_token();
    server_.new_task_queue = [] { return new httplib::ThreadPool(server_threads); };
    server_.set_payload_max_length(max_call_size);
    server_.set_pre_routing_handler(
        [this](const httplib::Request& request, httplib::Response& response) {
          HeaderDeadlineServer::headers_read();
          return is_ours(request, response) && authorise(request, response)
                     ? httplib::Server::HandlerResponse::Unhandled
                     : httplib::Server::HandlerResponse::Handled;
        });
    server_.Post("/ipc", [this](const httplib::Request& request, httplib::Response& response,
                                const httplib::ContentReader& read_body) {
      receive(request, response, read_body);
    });
    server_.Get("/events", [this](const httplib::Request&, httplib::Response& response) {
      stream_events(response);
    });
    server_.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
      serve(request, response);
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("the loopback host cannot listen");
    own_host_ = "127.0.0.1:" + std::to_string(port_);
    own_origin_ = "http://" + own_host_;
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // A stop before the loop runs would never return.
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  void load_page(App&) override {
    // std::endl flushes, so a program reading this line through a pipe gets it at once.
    std::cout << "listening http://127.0.0.1:" << port_ << "/?token=" << token_ << std::endl;
  }

  void deliver_event(const std::string& event, const Outgoing& payload) override {
    Outgoing message = Outgoing::object();
    message["event"] = event;
    message["payload"] = payload;
    const std::string data = message.dump(-1, ' ', false, Outgoing::error_handler_t::replace);
    // Lock order is the list first, then the subscriber, as in destroy(). The stream callbacks
    // take only one of the two at a time.
    std::lock_guard lock(subscribers_mutex_);
    for (auto& subscriber : subscribers_) {
      std::lock_guard hold(subscriber->mutex);
      subscriber->pending.push_back(data);
      subscriber->ready.notify_all();
    }
  }

  void destroy() override {
    stopping_ = true;
    {
      std::lock_guard lock(subscribers_mutex_);
      for (auto& subscriber : subscribers_) end_stream(*subscriber);
    }
    if (thread_.joinable()) {
      server_.stop();
      thread_.join();
    }
  }

 private:
  // Another site's page, or a name that was made to point here, is no page
  // of ours: a request must name our address, and come from our origin if
  // it says where from.
  bool is_ours(const httplib::Request& request, httplib::Response& response) const {
    const bool our_host = request.get_header_value("Host") == own_host_;
    const bool our_origin =
        !request.has_header("Origin") || request.get_header_value("Origin") == own_origin_;
    if (our_host && our_origin) return true;
    refuse(response, 403, "forbidden");
    return false;
  }

  static void refuse(httplib::Response& response, int status, const char* text) {
    response.status = status;
    // What is left of a refused body must not be read as the next request.
    response.set_header("Connection", "close");
    response.set_content(text, "text/plain");
  }

  // The first request carries the token in its query and gets it as a
  // cookie; every later one must bring the cookie.
  bool authorise(const httplib::Request& request, httplib::Response& response) {
    if (request.has_param("token") && same_secret(request.get_param_value("token"), token_)) {
      response.set_header("Set-Cookie", std::string(cookie_name) + "=" + token_ +
                                            "; Path=/; HttpOnly; SameSite=Strict");
      return true;
    }
    const std::string cookies = request.get_header_value("Cookie");
    const std::string expected = std::string(cookie_name) + "=" + token_;
    for (std::size_t start = 0; start < cookies.size();) {
      std::size_t end = cookies.find(';', start);
      if (end == std::string::npos) end = cookies.size();
      std::string part = cookies.substr(start, end - start);
      part.erase(0, part.find_first_not_of(' '));
      if (same_secret(part, expected)) return true;
      start = end + 1;
    }
    refuse(response, 403, "forbidden");
    return false;
  }

  void receive(const httplib::Request& request, httplib::Response& response,
               const httplib::ContentReader& read_body) {
    if (!is_json_call(request)) return refuse(response, 415, "a call is sent as application/json");
    std::string body;
    const bool complete = read_body([&](const char* data, std::size_t size) {
      if (size > max_call_size - body.size()) return false;
      body.append(data, size);
      return true;
    });
    if (!complete) return refuse(response, 413, "the call is too large");
    // With a character set, so that cpp-httplib leaves the answer as it is:
    // it would Brotli-compress a bare application/json at its slowest
    // setting, seconds for the history of a large job.
    // Moved, not copied, into the response: a large history is never held twice.
    response.body = call(std::move(body));
    response.set_header("Content-Type", "application/json; charset=utf-8");
  }

  std::string call(std::string body) {
    auto done = std::make_shared<std::promise<std::string>>();
    auto answer = done->get_future();
    Reply reply = [done](bool ok, Answer outcome) {
      post_to_main([done, text = reply_text(ok, std::move(outcome))]() mutable {
        done->set_value(std::move(text));
      });
    };
    try {
      post_to_main([this, body = std::move(body), reply] { app_->receive(body, reply); });
    } catch (...) {
      return reply_text(false, "the call could not be handled");
    }
    while (answer.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
      if (stopping_) return reply_text(false, "the application is ending");
    }
    return answer.get();
  }

  void stream_events(httplib::Response& response) {
    auto subscriber = std::make_shared<Subscriber>();
    {
      std::lock_guard lock(subscribers_mutex_);
      // A reloaded page opens a new stream before the old one is seen gone:
      // the oldest gives way.
      if (subscribers_.size() >= max_event_streams) {
        end_stream(*subscribers_.front());
        subscribers_.pop_front();
      }
      subscribers_.push_back(subscriber);
    }
    response.set_header("Cache-Control", "no-store");
    response.set_chunked_content_provider(
        "text/event-stream",
        [subscriber](size_t, httplib::DataSink& sink) {
          std::unique_lock lock(subscriber->mutex);
          subscriber->ready.wait_for(lock, std::chrono::seconds(15), [&] {
            return subscriber->closed || !subscriber->pending.empty();
          });
          if (subscriber->closed) return false;
          if (subscriber->pending.empty()) {
            const std::string keep_alive = ": keep-alive\n\n";
            return sink.write(keep_alive.data(), keep_alive.size());
          }
          while (!subscriber->pending.empty()) {
            const std::string message = "data: " + subscriber->pending.front() + "\n\n";
            subscriber->pending.pop_front();
            if (!sink.write(message.data(), message.size())) return false;
          }
          return true;
        },
        [this, subscriber](bool) {
          std::lock_guard lock(subscribers_mutex_);
          subscribers_.remove(subscriber);
        });
  }

  void serve(const httplib::Request& request, httplib::Response& response) {
    const auto file = serve_asset(request.path);
    if (!file) {
      response.status = 404;
      return;
    }
    if (file->is_html) {
      response.set_header("Content-Security-Policy", app_->config().content_security_policy);
    }
    response.set_content(file->body, file->mime_type.c_str());
  }

  App* app_ = nullptr;
  HeaderDeadlineServer server_{header_deadline};
  std::thread thread_;
  int port_ = 0;
  std::string own_host_, own_origin_;
  // Atomic because destroy() writes it while pool threads read it in call().
  std::atomic<bool> stopping_{false};
  std::string token_;
  std::mutex subscribers_mutex_;
  // Guarded by subscribers_mutex_; the stream's callbacks share ownership, so an entry outlives
  // its removal while they still run.
  std::list<std::shared_ptr<Subscriber>> subscribers_;
};

}  // namespace

std::unique_ptr<Host> make_loopback_host() { return std::make_unique<LoopbackHost>(); }

}  // namespace quillbay::shell
