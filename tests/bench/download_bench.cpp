// Measures the download engine and prints the figures; checks nothing.
//
// 1. A job through the application's commands on the loopback host against
//    the fake services with latency on every request: documents per second,
//    against the limit of three workers (from the measured round trips of a
//    link and a file request) and against curl making the same requests
//    three at a time; once with the latency given and once with none, where
//    the engine's own work shows.
// 2. The application's peak memory over jobs of more documents and larger
//    files (each job in a fresh process).
// 3. The time to store a job's document rows, on a database of the
//    application's schema.
//
// Every process it starts is ended and every file removed, also when it is
// interrupted (SIGINT, SIGTERM).
#include <httplib.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <numeric>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "domain/types.h"
#include "domain/uuid.h"
#include "download/process/persistence/records.h"
#include "sqlite/database.h"
#include "sqlite/schema.h"
#include "support/page_session.h"
#include "support/shell_harness.h"

namespace quillbay::bench {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using quillbay::testing::ChildProcess;
using quillbay::testing::TempDir;
using Clock = std::chrono::steady_clock;

// The fake services' demo account and tenant.
constexpr const char* demo_user = "demo@example.com";
constexpr const char* demo_password = "demo-password";
constexpr const char* demo_otp = "123456";
constexpr const char* demo_tenant = "7c1f3d7e-0000-4000-8000-000000000001";
// Nothing listens on the discard port: no update check leaves the machine.
constexpr const char* no_updates =
    "http://127.0.0.1:9/_functions/checkUpdate?target={{target}}&arch={{arch}}&version={{current_"
    "version}}";

// Set by the signal handler and read by the waiting loops. A lock-free atomic store is among the
// few things a handler may do.
std::atomic<bool> interrupted{false};

// Not derived from std::exception, so a handler for ordinary errors does not mistake an
// interruption for one; main catches it separately.
struct Interrupted {};

// Turns the flag into an exception outside the signal handler, so that unwinding runs the
// destructors that own child processes and temporary folders. A new loop that waits for long has
// to call this, or wait through pause_for or wait_for_exit, or the signal takes effect only after
// the loop.
void check_interrupted() {
  if (interrupted) throw Interrupted{};
}

// Sleeps, ending early when the bench is interrupted.
void pause_for(std::chrono::milliseconds time) {
  const auto until = Clock::now() + time;
  while (Clock::now() < until) {
    check_interrupted();
    // Slices of at most 20 ms bound the delay before an interruption is noticed; the last slice is
    // what remains, so 50 ms is slept as 20, 20 and 10.
    std::this_thread::sleep_for(std::min<Clock::duration>(until - Clock::now(), 20ms));
  }
}

double seconds_between(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

std::string fixed(double value, int decimals) {
  std::ostringstream out;
  // With the fixed flag the precision counts decimals and not significant digits: fixed(12.5, 2)
  // gives "12.50".
  out.setf(std::ios::fixed);
  out.precision(decimals);
  out << value;
  return out.str();
}

double mean(const std::vector<double>& values) {
  if (values.empty()) return 0;
  return std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(values.size());
}

// Takes a copy because sorting reorders it. An even count gives the upper of the two middle
// values: for 1, 2, 3, 4 index 2 is taken, which is 3. No values give 0.
double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Tries the folders in PATH order and returns the first executable match, as a shell would;
// without PATH two usual folders are searched.
std::string program_on_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path ? path : "/usr/bin:/bin");
  for (std::string folder; std::getline(folders, folder, ':');) {
    const std::filesystem::path candidate = std::filesystem::path(folder) / name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  throw std::runtime_error(name + " is not on PATH");
}

// A file that cannot be opened gives an empty text. The caller parses the text as JSON, so a
// missing answer shows up there as a parse error.
std::string read_text(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Peak resident memory of a running process, in KiB.
std::size_t peak_memory_kib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    // The kernel's high-water mark. From "VmHWM:   51200 kB" the text after the six characters is
    // parsed; stoull skips the blanks and stops before the unit, giving 51200.
    if (line.rfind("VmHWM:", 0) == 0) return std::stoull(line.substr(6));
  }
  // Reached when the status has no such line, as for a process that has already ended. Callers
  // therefore have to measure before they stop the process.
  return 0;
}

std::string mib(std::size_t kib) { return fixed(static_cast<double>(kib) / 1024.0, 1) + " MiB"; }

// Waits for a child's end while the bench may be interrupted.
int wait_for_exit(ChildProcess& child) {
  for (;;) {
    if (const auto code = child.wait_exit(50ms)) return *code;
    check_interrupted();
  }
}

// --- the fake services -----------------------------------------------------------

struct ServiceOptions {
  int latency_ms = 20;
  std::size_t documents = 2000;
  std::size_t file_size = 0;
};

// Runs the fake services for one job and holds the settings they print, which the application
// receives as environment variables. The object has to outlive every request made to the services,
// those of curl included.
class Services {
 public:
  Services(const ServiceOptions& options, const std::string& token)
      : child_(QUILLBAY_FAKE_SERVICES,
               {"--latency-ms", std::to_string(options.latency_ms), "--documents",
                std::to_string(options.documents), "--file-size", std::to_string(options.file_size),
                "--issue-token", token},
               {}) {
    // The services announce themselves with a line of JSON. Waiting for it also keeps the
    // application from starting before the addresses are known.
    const auto line = child_.wait_for_line("{", 20s);
    if (!line) throw std::runtime_error("fake-services did not start: " + child_.standard_error());
    const json settings = json::parse(*line);
    // Each value has to be a JSON string; get throws on any other type.
    for (const auto& [name, value] : settings.items()) settings_[name] = value.get<std::string>();
  }

  const std::map<std::string, std::string>& settings() const { return settings_; }
  std::string api_base() const { return settings_.at("QUILLBAY_ABANINJA_API_BASE"); }

 private:
  ChildProcess child_;
  std::map<std::string, std::string> settings_;
};

// --- the application ----------------------------------------------------------------

// What the page receives of one job, as it arrives.
class EventFollower {
 public:
  // Returns once the stream has opened or the request has ended without a response. A job started
  // afterwards thus has its events followed from the first one.
  EventFollower(int port, std::string cookie) : client_("127.0.0.1", port) {
    client_.set_read_timeout(60, 0);
    std::promise<void> opened;
    auto open = opened.get_future();
    // Started in the body and not in the initialiser list: the buffer, the mutex and the figures
    // are declared after thread_, and the thread uses them at once. The promise is moved and the
    // cookie copied, because the thread outlives the constructor's locals.
    thread_ = std::thread([this, cookie, opened = std::move(opened)]() mutable {
      bool told = false;
      client_.Get(
          "/events", {{"Cookie", cookie}},
          [&](const httplib::Response&) {
            // The stream's head is sent once the host has taken it on.
            opened.set_value();
            // Remembers that the promise is used up; setting it a second time would throw.
            told = true;
            return true;
          },
          [this](const char* data, std::size_t size) {
            receive(std::string_view(data, size));
            // True tells httplib to go on reading; false would cancel the request.
            return true;
          });
      // Without a response the handler above has not run, so the waiting constructor is released
      // here instead of sitting out its 20 seconds.
      if (!told) opened.set_value();
    });
    if (open.wait_for(20s) != std::future_status::ready) {
      throw std::runtime_error("the event stream did not open");
    }
  }
  ~EventFollower() {
    // Closing the connection ends the blocked Get. Joining first would wait for a stream that the
    // host may hold open.
    client_.stop();
    if (thread_.joinable()) thread_.join();
  }

  // What has arrived up to now. done_at and done are written under one lock, so a reader who finds
  // done_at also finds the payload.
  struct Seen {
    std::size_t statuses = 0;
    std::size_t messages = 0;
    std::optional<Clock::time_point> first_status;
    std::optional<Clock::time_point> done_at;
    json done;
  };

  Seen seen() const {
    std::lock_guard lock(mutex_);
    // Returns a copy, since the follower's thread goes on changing the original once the lock is
    // released.
    return seen_;
  }

 private:
  // Splits the stream at blank lines. A chunk may end in the middle of a message or hold several:
  // after `data: {"ev` nothing is taken, and the rest completes the message when the next chunk
  // brings its blank line. Messages that do not begin with "data: " are dropped.
  void receive(std::string_view chunk) {
    buffer_ += chunk;
    for (std::size_t end; (end = buffer_.find("\n\n")) != std::string::npos;) {
      const std::string message = buffer_.substr(0, end);
      buffer_.erase(0, end + 2);
      if (message.rfind("data: ", 0) == 0) take(json::parse(message.substr(6)));
    }
  }

  void take(const json& message) {
    // Read before the lock is taken, so that waiting for a reader does not shift the measured
    // time.
    const auto now = Clock::now();
    const std::string event = message.value("event", "");
    std::lock_guard lock(mutex_);
    if (event == "download_status") {
      ++seen_.statuses;
      // Kept from the first status alone; it marks where the queue's time begins.
      if (!seen_.first_status) seen_.first_status = now;
    } else if (event == "download_message") {
      ++seen_.messages;
    } else if (event == "download_done") {
      seen_.done_at = now;
      seen_.done = message["payload"];
    }
  }

  httplib::Client client_;
  std::thread thread_;
  // Used by the follower's thread alone, hence outside the mutex, which guards seen_.
  std::string buffer_;
  mutable std::mutex mutex_;
  Seen seen_;
};

// One fresh host process with a home folder of its own and a page session to give it commands.
// Every job makes a new one, so neither peak memory nor stored rows carry over from an earlier
// job.
class Application {
 public:
  explicit Application(const Services& services) {
    auto env = testing::private_home(home_.path());
    env["QUILLBAY_UPDATE_ENDPOINT"] = no_updates;
    for (const auto& [name, value] : services.settings()) env[name] = value;
    // Set after the services' settings are copied, so none of them can switch analytics back on.
    env["QUILLBAY_ANALYTICS_ENDPOINT"] = "off";
    std::filesystem::create_directories(home_.path() / "run");
    // Leaves the folder open to its owner alone, mode 0700.
    std::filesystem::permissions(home_.path() / "run", std::filesystem::perms::owner_all);
    host_ = std::make_unique<ChildProcess>(QUILLBAY_TEST_HOST, std::vector<std::string>{}, env);
    // The host chooses its port and makes it known; the page session and the event stream both
    // need it.
    const auto address = testing::wait_listening(*host_, 30s);
    if (!address) throw std::runtime_error("the host did not start: " + host_->standard_error());
    port_ = address->port;
    page_ = std::make_unique<testing::PageSession>(*address, 120s);
  }

  json call(const std::string& cmd, const json& args = json::object()) {
    const json answer = page_->call(cmd, args);
    // Only a missing answer is an error here. A refusal by the command comes back as the answer,
    // and the caller has to look for "ok" in it.
    if (answer.contains("transport")) throw std::runtime_error(cmd + ": no answer from the host");
    return answer;
  }

  // Signs in with the demo account, in one step or two. The answer is compared as a whole:
  // {"ok":"otp"} asks for the one-time code, {"ok":"done"} needs nothing more, and anything else
  // counts as refused.
  void sign_in() {
    const json first =
        call("abaninja_sign_in", {{"username", demo_user}, {"password", demo_password}});
    if (first == json{{"ok", "otp"}}) {
      const json second = call("abaninja_otp", {{"otp", demo_otp}});
      if (!second.contains("ok")) throw std::runtime_error("sign-in refused: " + second.dump());
    } else if (first != json{{"ok", "done"}}) {
      throw std::runtime_error("sign-in refused: " + first.dump());
    }
  }

  std::unique_ptr<EventFollower> follow_events() {
    return std::make_unique<EventFollower>(port_, page_->cookie());
  }

  // Reads what the host writes, so that it never blocks on a full pipe.
  void drain() { host_->standard_output(), host_->standard_error(); }
  pid_t pid() const { return host_->pid(); }

  // Ends the host but keeps the home folder, so that the database can be read afterwards.
  void stop() {
    host_->terminate();
    page_.reset();
  }

  std::filesystem::path database() const {
    return home_.path() / "config" / "app.quillbay.desktop" / "default.db";
  }

 private:
  // Declared first and so destroyed last: the host and the page are gone before the folder they
  // use.
  TempDir home_;
  std::unique_ptr<ChildProcess> host_;
  std::unique_ptr<testing::PageSession> page_;
  int port_ = 0;
};

// --- one job ----------------------------------------------------------------------

struct Link {
  // The numeric value of domain::DocumentKind as the database holds it; link_request casts it
  // back.
  int kind = 0;
  std::string remote_id;
  std::string date;
};

struct JobFigures {
  std::size_t documents = 0;
  double seconds = 0;        // from download_start to download_done
  double queue_seconds = 0;  // from the first document's state to download_done
  // Taken after sign-in. The mark does not fall while the process runs, so the difference to
  // peak_kib is what the job added.
  std::size_t peak_before_kib = 0;
  std::size_t peak_kib = 0;
  // Counts the PDFs that clear_written_files found and removed, during the job and after it.
  std::uint64_t file_bytes = 0;
  json done;
  std::size_t statuses = 0;
  std::size_t messages = 0;
  std::vector<Link> links;  // the job's documents, as stored
};

// Removes the PDFs written so far and adds up their sizes: a large job
// never holds the disk for all of its files at once.
std::uint64_t clear_written_files(const std::filesystem::path& folder) {
  std::uint64_t bytes = 0;
  std::error_code error;
  if (!std::filesystem::exists(folder, error)) return 0;
  // Paths are collected first and removed after the walk, because it is unspecified whether a
  // directory iterator notices changes made under it.
  std::vector<std::filesystem::path> done;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    const auto& path = it->path();
    // A file still being written is a hidden part beside its target.
    if (it->is_regular_file(error) && path.extension() == ".pdf" &&
        path.filename().string().front() != '.') {
      done.push_back(path);
    }
  }
  for (const auto& path : done) {
    const auto size = std::filesystem::file_size(path, error);
    // A size counts only when it could be read and the file was really removed, so a file left
    // behind is not counted twice by the next call.
    if (!error && std::filesystem::remove(path, error)) bytes += size;
  }
  return bytes;
}

// Reads the job's documents in the order of their rows, so that curl can repeat the same requests.
// std::get throws if a column holds another type than expected, null included.
std::vector<Link> stored_links(const std::filesystem::path& database, std::uint32_t download_id) {
  sqlite::Connection connection(database);
  std::vector<Link> links;
  for (const sqlite::Row& row :
       connection.select("SELECT kind, remote_id, date FROM documents WHERE download_id = ? "
                         "ORDER BY rowid",
                         {std::int64_t{download_id}})) {
    links.push_back({static_cast<int>(std::get<std::int64_t>(row.at(0))),
                     std::get<std::string>(row.at(1)), std::get<std::string>(row.at(2))});
  }
  return links;
}

// Runs one job from sign-in to its last event and gathers the figures. The order matters: the
// event stream opens before the job starts, memory is read while the host lives, and the database
// is opened after the host has ended.
JobFigures run_job(const Services& services) {
  TempDir files;
  const std::filesystem::path destination = files.path() / "Export";
  Application app(services);
  app.sign_in();
  const auto events = app.follow_events();
  JobFigures figures;
  figures.peak_before_kib = peak_memory_kib(app.pid());
  const json config{{"language", 1},
                    {"tenantId", demo_tenant},
                    {"tenantName", "Muster AG"},
                    {"rangeFrom", "2024-01-01"},
                    {"rangeTo", "2024-12-31"},
                    {"destination", destination.string()},
                    {"swidoc", 0}};
  // The clock starts before the command is sent, so the command's own round trip is part of the
  // job's time. The end is stamped by the follower on the same steady clock, which makes the 20 ms
  // polling below irrelevant to the result.
  const auto start = Clock::now();
  const json started = app.call("download_start", {{"config", config}});
  if (!started.contains("ok")) throw std::runtime_error("download_start: " + started.dump());
  // Files are cleared about once a second and not on every poll, as each clearing walks the whole
  // folder. With the default large job, 10000 files of 1 MiB would otherwise pile up to about 9.8
  // GiB.
  auto next_clear = Clock::now() + 1s;
  const auto limit = Clock::now() + 30min;
  while (!events->seen().done_at) {
    if (Clock::now() > limit) throw std::runtime_error("no download_done within 30 minutes");
    pause_for(20ms);
    app.drain();
    if (Clock::now() > next_clear) {
      figures.file_bytes += clear_written_files(destination);
      next_clear = Clock::now() + 1s;
    }
  }
  const EventFollower::Seen seen = events->seen();
  // Has to come before stop(): an ended process has no peak left to read.
  figures.peak_kib = peak_memory_kib(app.pid());
  figures.seconds = seconds_between(start, *seen.done_at);
  // Stays 0 when the job ended without a single document state.
  if (seen.first_status) figures.queue_seconds = seconds_between(*seen.first_status, *seen.done_at);
  figures.done = seen.done;
  figures.documents = seen.done["status"].value("total", std::size_t{0});
  app.stop();
  // Read again after the host has ended, because events may still have arrived after the snapshot
  // above.
  figures.statuses = events->seen().statuses;
  figures.messages = events->seen().messages;
  // Picks up the files written since the last clearing in the loop.
  figures.file_bytes += clear_written_files(destination);
  figures.links = stored_links(app.database(), started["ok"].get<std::uint32_t>());
  return figures;
}

void print_job(const std::string& title, const JobFigures& job) {
  std::cout << title << ": " << job.documents << " documents in " << fixed(job.seconds, 2)
            << " s (queue " << fixed(job.queue_seconds, 2) << " s), "
            << fixed(static_cast<double>(job.documents) / job.seconds, 1)
            << " documents/s; end state " << job.done.value("state", -1) << ", done "
            << job.done["status"].value("done", 0) << ", failed "
            << job.done["status"].value("failed", 0) << ", warnings "
            << job.done["status"].value("warnings", 0) << "; events " << job.statuses
            << " download_status, " << job.messages << " download_message; " << job.file_bytes
            << " bytes of files written\n"
            << "  peak memory of the application: " << mib(job.peak_kib)
            << " (signed in, before the job: " << mib(job.peak_before_kib) << ")\n";
}

// --- curl making the same requests ----------------------------------------------

// A text as a curl configuration file quotes it.
std::string config_string(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    // Quotes and backslashes would end or alter the quoted text: {"a":1} is written as
    // "{\"a\":1}".
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// One transfer for curl. An absent body sends none, while an empty one is still a body, so the two
// must not be merged.
struct CurlRequest {
  std::string method = "GET";
  std::string url;
  std::vector<std::string> headers;
  std::optional<std::string> body;
  std::filesystem::path output;
};

// The link request the application makes for a document (see the API client).
CurlRequest link_request(const std::string& api_base, const std::string& token, const Link& link,
                         const std::filesystem::path& output) {
  const std::string tenant = std::string("/accounts/") + demo_tenant;
  CurlRequest request;
  request.headers = {"Authorization: Bearer " + token, "Content-Type: application/json"};
  request.output = output;
  // Every kind has its own route, and some routes lack the "/webapi" part. A receipt with the id
  // 100003 becomes a GET of api_base + "/webapi/accounts/" + tenant + "/receipts/100003". A credit
  // note also sends its date in the body, which is why Link carries one.
  switch (static_cast<domain::DocumentKind>(link.kind)) {
    case domain::DocumentKind::Receipt:
      request.url = api_base + "/webapi" + tenant + "/receipts/" + link.remote_id;
      break;
    case domain::DocumentKind::Invoice:
      request.method = "PATCH";
      request.url =
          api_base + tenant + "/documents/v2/invoices/" + link.remote_id + "/actions/downloadPdf";
      request.body = "";  // stated as Content-Length: 0, as the application does
      break;
    case domain::DocumentKind::CreditNote:
      request.method = "PATCH";
      request.url = api_base + "/webapi" + tenant + "/invoices/" + link.remote_id;
      request.body = R"({"action":"downloadPdf","invoice_date":")" + link.date + R"("})";
      break;
    case domain::DocumentKind::SupplierCreditNote:
      request.url = api_base + tenant + "/documents/v2/supplier-credit-notes/" + link.remote_id;
      break;
    case domain::DocumentKind::Journal:
      request.url =
          api_base + "/webapi" + tenant + "/pagination/accounting/document/" + link.remote_id;
      break;
  }
  return request;
}

// The file link of a link answer.
std::string file_url(const std::string& answer) {
  const json data = json::parse(answer).at("data");
  // The name of the link depends on the route that answered, so the flat names are tried first.
  for (const char* key : {"pdf_url", "downloadUrl", "url"}) {
    if (data.contains(key)) return data[key];
  }
  // Answers with a list of documents give the link of the last entry. at() throws a
  // json::exception if the list or its link is absent, and the caller turns that into a readable
  // error.
  return data.at("documents").back().at("documentUrl");
}

// Writes all requests into one configuration file, so that a single curl process makes them and
// can reuse its connections. With `timed` each transfer also prints its duration on a line of its
// own, which run_curl reads back.
void write_config(const std::filesystem::path& file, const std::vector<CurlRequest>& requests,
                  bool timed) {
  std::ofstream out(file);
  for (std::size_t i = 0; i < requests.size(); ++i) {
    const CurlRequest& request = requests[i];
    // Options belong to the section they stand in. Without "next" the method, headers and body of
    // one request would spread to the others, and so each section states its own in full.
    if (i > 0) out << "next\n";
    out << "url = " << config_string(request.url) << "\n";
    if (request.method != "GET") out << "request = " << config_string(request.method) << "\n";
    for (const std::string& header : request.headers)
      out << "header = " << config_string(header) << "\n";
    // data-raw takes the text as it is, also when it begins with "@", which plain data would read
    // as a file name.
    if (request.body) out << "data-raw = " << config_string(*request.body) << "\n";
    out << "output = " << config_string(request.output.string()) << "\nsilent\nshow-error\n";
    // The file receives a backslash and an n, which curl itself turns into the line break.
    if (timed) out << "write-out = \"%{time_total}\\n\"\n";
  }
}

struct CurlRun {
  double seconds = 0;
  std::vector<double> times;  // of each transfer, when timed
};

// Runs curl on a configuration and measures the whole process, its start included. A failure is
// printed but does not throw; the figures are returned all the same.
CurlRun run_curl(const std::filesystem::path& config, bool parallel) {
  std::vector<std::string> args = {"--silent", "--show-error"};
  if (parallel) args.insert(args.end(), {"--parallel", "--parallel-max", "3"});
  args.insert(args.end(), {"-K", config.string()});
  const auto start = Clock::now();
  ChildProcess curl(program_on_path("curl"), args, {});
  const int code = wait_for_exit(curl);
  CurlRun run;
  run.seconds = seconds_between(start, Clock::now());
  // In parallel mode curl draws its meter all the same: only a failure's text counts.
  if (code != 0) std::cerr << "curl ended with " << code << ": " << curl.standard_error();
  std::istringstream lines(curl.standard_output());
  for (std::string line; std::getline(lines, line);) {
    // Transfers write their bodies to files, so standard output holds just the durations; an
    // untimed run leaves `times` empty.
    if (!line.empty()) run.times.push_back(std::stod(line));
  }
  return run;
}

// The link requests of `links`, then their file requests, with curl; the
// two runs' figures.
std::pair<CurlRun, CurlRun> curl_links_then_files(const std::string& api_base,
                                                  const std::string& token,
                                                  const std::vector<Link>& links, bool parallel,
                                                  const std::filesystem::path& folder) {
  // Done in two rounds because the address of a file is known only from the answer to its link
  // request. The index ties them together: link-7.json holds the answer that leads to file-7.pdf.
  std::filesystem::create_directories(folder);
  std::vector<CurlRequest> link_requests;
  for (std::size_t i = 0; i < links.size(); ++i) {
    link_requests.push_back(
        link_request(api_base, token, links[i], folder / ("link-" + std::to_string(i) + ".json")));
  }
  // Transfers are timed one by one when they run in sequence. In the parallel run only the total
  // is of use.
  write_config(folder / "links.conf", link_requests, !parallel);
  const CurlRun link_run = run_curl(folder / "links.conf", parallel);
  std::vector<CurlRequest> file_requests;
  for (std::size_t i = 0; i < links.size(); ++i) {
    // Left as a plain GET: the file requests carry neither the token nor any other header.
    CurlRequest request;
    const std::string answer = read_text(link_requests[i].output);
    try {
      request.url = file_url(answer);
    } catch (const json::exception&) {
      // Names the document, counted from 1, and the start of the answer, since a bare JSON error
      // would not tell which request went wrong.
      throw std::runtime_error("curl got no PDF link for document " + std::to_string(i + 1) + ": " +
                               answer.substr(0, 200));
    }
    request.output = folder / ("file-" + std::to_string(i) + ".pdf");
    file_requests.push_back(std::move(request));
  }
  write_config(folder / "files.conf", file_requests, !parallel);
  const CurlRun file_run = run_curl(folder / "files.conf", parallel);
  return {link_run, file_run};
}

// `per_kind` documents of each kind, in the job's order.
std::vector<Link> sample_of(const std::vector<Link>& links, std::size_t per_kind) {
  std::map<int, std::size_t> taken;
  std::vector<Link> sample;
  for (const Link& link : links) {
    // The counter starts at 0 for a kind not seen before. With per_kind 2, the kinds 1, 1, 1, 2
    // give the first two links and the last; a kind with fewer documents gives what it has.
    if (taken[link.kind]++ < per_kind) sample.push_back(link);
  }
  return sample;
}

// --- storing a job's rows ----------------------------------------------------------

std::vector<domain::Document> listed_documents(std::size_t count) {
  std::vector<domain::Document> documents;
  for (std::size_t i = 0; i < count; ++i) {
    domain::Document document;
    document.uuid = domain::new_uuid_v4();
    // Goes round the five kinds: 0 gives 1, 4 gives 5, and 5 gives 1 again.
    document.kind = static_cast<domain::DocumentKind>(i % 5 + 1);
    document.date = domain::parse_date("2024-06-01");
    document.remote_id = std::to_string(100000 + i);
    document.number = "R-" + std::to_string(i);
    document.file_name = "2024-06-01_R-" + std::to_string(i) + ".pdf";
    document.receiver = "Muster Lieferant AG";
    document.amount = 1234.5;
    document.currency = "CHF";
    documents.push_back(std::move(document));
  }
  return documents;
}

// Times store_documents alone and prints the figures in milliseconds. All runs write to one
// database, so later runs add to a table that already holds the earlier rows. `runs` has to be at
// least 1, because the slowest time is read from the list.
void measure_store(std::size_t count, int runs) {
  TempDir folder;
  sqlite::Database database(
      sqlite::open_and_migrate(folder.path() / "default.db", sqlite::app_migrations()));
  const domain::DownloadConfig config{};
  std::vector<double> times;
  for (int run = 0; run < runs; ++run) {
    check_interrupted();
    const std::uint32_t id = download::process::persistence::insert_download(database, config);
    // Built before the clock starts, and anew for each run so that every row has a fresh uuid.
    const auto documents = listed_documents(count);
    const auto start = Clock::now();
    download::process::persistence::store_documents(database, id, documents);
    times.push_back(seconds_between(start, Clock::now()) * 1000.0);
  }
  std::cout << "storing " << count << " document rows (one transaction, statements of 500 rows), "
            << runs << " runs on one database file: median " << fixed(median(times), 1)
            << " ms, slowest " << fixed(*std::max_element(times.begin(), times.end()), 1)
            << " ms (all:";
  for (const double time : times) std::cout << " " << fixed(time, 1);
  std::cout << ")\n";
}

// --- the whole bench --------------------------------------------------------------

struct Settings {
  int latency_ms = 20;
  std::size_t documents = 2000;
  std::size_t unhindered_documents = 10000;  // the job without latency
  std::size_t large_documents = 10000;
  std::size_t large_file_size = 1024 * 1024;
  // Per kind, so with five kinds up to 100 documents are timed. Their link and file requests run
  // one after the other: at 20 ms of latency, the 200 requests wait about 4 s in all.
  std::size_t sample_per_kind = 20;
};

// Reads the arguments as pairs of an option and a number; what is not given keeps its default. An
// unknown option or a value that is no number throws, and main prints the message.
Settings parse_settings(int argc, char** argv) {
  Settings settings;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    const std::size_t value = std::stoull(argv[i + 1]);
    if (option == "--latency-ms") {
      settings.latency_ms = static_cast<int>(value);
    } else if (option == "--documents") {
      settings.documents = value;
    } else if (option == "--unhindered-documents") {
      settings.unhindered_documents = value;
    } else if (option == "--large-documents") {
      settings.large_documents = value;
    } else if (option == "--large-file-size") {
      settings.large_file_size = value;
    } else if (option == "--sample") {
      settings.sample_per_kind = value;
    } else {
      throw std::runtime_error("unknown option " + option);
    }
  }
  return settings;
}

// The job's figures, for the memory summary.
JobFigures throughput(const Settings& settings, const std::string& token, int latency_ms,
                      std::size_t documents) {
  std::cout << "== a job of " << documents << " documents of every kind, " << latency_ms
            << " ms added to every request of the fake services\n";
  // The values stand in the order of ServiceOptions: latency, documents, file size. The services
  // stay up to the end of this function because curl sends its requests to them after the
  // application has stopped.
  const Services services({latency_ms, documents, 0}, token);
  JobFigures job = run_job(services);
  print_job("the application", job);

  // Holds all of curl's answers and PDFs until the function ends, in separate folders because both
  // runs use the same file names.
  TempDir curl_files;
  const auto [sample_links, sample_files] = curl_links_then_files(
      services.api_base(), token, sample_of(job.links, settings.sample_per_kind), false,
      curl_files.path() / "sample");
  // The mean and not the median goes into the limit, as the total time is a sum over all requests.
  const double link = mean(sample_links.times);
  const double file = mean(sample_files.times);
  std::cout << "round trips, one at a time with curl (" << sample_links.times.size()
            << " of each, every kind alike): link request mean " << fixed(link * 1000, 2)
            << " ms (median " << fixed(median(sample_links.times) * 1000, 2)
            << "), file request mean " << fixed(file * 1000, 2) << " ms (median "
            << fixed(median(sample_files.times) * 1000, 2) << ")\n";
  // Each document costs one link and one file request, and three workers share them. With 2000
  // documents and round trips of 22 and 23 ms the limit is 2000 x 45 ms / 3 = 30 s.
  const double limit = static_cast<double>(job.links.size()) * (link + file) / 3.0;
  std::cout << "limit of three workers: " << job.links.size() << " x (" << fixed(link * 1000, 2)
            << " + " << fixed(file * 1000, 2) << ") ms / 3 = " << fixed(limit, 2) << " s\n";

  const auto [all_links, all_files] = curl_links_then_files(services.api_base(), token, job.links,
                                                            true, curl_files.path() / "parallel");
  // The two rounds follow each other, so their times add up, curl's two process starts included.
  const double curl = all_links.seconds + all_files.seconds;
  std::cout << "curl --parallel --parallel-max 3, the same " << job.links.size()
            << " link requests, then their file requests: " << fixed(all_links.seconds, 2) << " + "
            << fixed(all_files.seconds, 2) << " = " << fixed(curl, 2) << " s, "
            << fixed(static_cast<double>(job.links.size()) / curl, 1) << " documents/s\n";
  // The limit is a time, so the ratio nears 1 as the job gets faster: a limit of 30 s and a job of
  // 32 s give 0.938. The ratio to curl below is turned round, and there a smaller figure is
  // better.
  std::cout << "ratio to the limit (limit / job, aim >= 0.9): " << fixed(limit / job.seconds, 3)
            << " (from the first document's state on: " << fixed(limit / job.queue_seconds, 3)
            << ")\n";
  std::cout << "ratio to curl (job / curl, aim <= 1.15): " << fixed(job.seconds / curl, 3)
            << " (from the first document's state on: " << fixed(job.queue_seconds / curl, 3)
            << ")\n";
  return job;
}

// Runs a job for its memory figures alone, without the comparison to curl.
JobFigures large_job(const Settings& settings, const std::string& token, std::size_t documents,
                     std::size_t file_size) {
  std::cout << "== a job of " << documents << " documents of " << file_size << " bytes each, "
            << settings.latency_ms << " ms added to every request\n";
  const Services services({settings.latency_ms, documents, file_size}, token);
  JobFigures job = run_job(services);
  print_job("the application", job);
  return job;
}

void run(const Settings& settings) {
  // One token serves all jobs: each start of the services is told to issue it, and curl sends it,
  // while the application signs in by itself.
  const std::string token = "bench-" + domain::new_uuid_v4();
  const auto started = Clock::now();
  std::cout << "== storing a job's rows\n";
  measure_store(settings.large_documents, 5);
  measure_store(settings.documents, 5);

  const JobFigures small = throughput(settings, token, settings.latency_ms, settings.documents);
  // Run for its printed figures; the result is not kept for the memory summary.
  throughput(settings, token, 0, settings.unhindered_documents);
  // Each job changes one thing against the one before: this one has the small job's document count
  // with large files, and the next keeps the file size and raises the count. A rise in peak memory
  // can so be put down to one of the two.
  const JobFigures few_large =
      large_job(settings, token, settings.documents, settings.large_file_size);
  const JobFigures many_large =
      large_job(settings, token, settings.large_documents, settings.large_file_size);

  std::cout << "== peak memory of the application (each job in a fresh process)\n";
  // Goes over pointers, since copying the figures would also copy every job's list of links.
  for (const JobFigures* job : {&small, &few_large, &many_large}) {
    const double file =
        job->documents ? static_cast<double>(job->file_bytes) / static_cast<double>(job->documents)
                       : 0;
    std::cout << "  " << job->documents << " documents, files of " << fixed(file, 0)
              << " bytes on average: " << mib(job->peak_kib) << " (" << mib(job->peak_before_kib)
              << " before the job)\n";
  }
  std::cout << "== the bench took " << fixed(seconds_between(started, Clock::now()), 1) << " s\n";
}

// Does no more than set the flag; the cleanup happens when a waiting loop throws Interrupted.
extern "C" void on_ending_signal(int) { interrupted = true; }

}  // namespace
}  // namespace quillbay::bench

int main(int argc, char** argv) {
  using namespace quillbay::bench;
  // The braces clear all flags, SA_RESTART among them, so a system call blocked at that moment may
  // return early instead of being resumed.
  struct sigaction action {};
  action.sa_handler = on_ending_signal;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  try {
    run(parse_settings(argc, argv));
    return 0;
  } catch (const Interrupted&) {
    std::cerr << "download-bench: interrupted\n";
    // 128 plus 2, the number of SIGINT, as shells report it; an ending by SIGTERM gives the same
    // code.
    return 130;
  } catch (const std::exception& error) {
    std::cerr << "download-bench: " << error.what() << "\n";
    return 1;
  }
}
