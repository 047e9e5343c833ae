/*
 * Runs the application on a second thread and turns its callbacks into results that a test can
 * wait for. The constructor blocks until the host is asked to load the page, which is the sign
 * that calls may begin. Every call gets a shared slot that the reply function fills and wakes,
 * while events gather in the host under its mutex. The destructor asks the application to exit and
 * joins the thread. Another helper redirects the home folders through environment variables and
 * puts them back.
 */
#include "support/shell_harness.h"

#include <cstdlib>
#include <future>
#include <stdexcept>

#include "lib/configuration.h"
#include "lib/settings.h"

namespace quillbay::testing {

IsolatedHome::IsolatedHome() {
  const std::pair<const char*, std::string> overrides[] = {
      {"HOME", dir_.path().string()},
      {"XDG_CONFIG_HOME", (dir_.path() / "config").string()},
      {"XDG_DATA_HOME", (dir_.path() / "data").string()},
      {"XDG_RUNTIME_DIR", (dir_.path() / "run").string()},
  };
  for (const auto& [name, value] : overrides) {
    const char* old = std::getenv(name);
    // The old value is copied before setenv replaces it; an unset variable is kept as nullopt, so
    // that it is unset again later and not left as an empty text.
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    setenv(name, value.c_str(), 1);
  }
}

IsolatedHome::~IsolatedHome() {
  for (const auto& [name, value] : saved_) {
    if (value)
      setenv(name.c_str(), value->c_str(), 1);
    else
      unsetenv(name.c_str());
  }
}

// deliver_event and the reading methods of the harness take the same mutex, as they may run on
// different threads. load_page fulfils a promise, which can be done once per host.
class ShellHarness::RecordingHost : public shell::Host {
 public:
  std::promise<shell::App*> created;
  std::mutex mutex;
  std::vector<std::pair<std::string, shell::Outgoing>> events;

  void create(shell::App& app) override { app_ = &app; }
  void load_page(shell::App& app) override { created.set_value(&app); }
  void deliver_event(const std::string& event, const shell::Outgoing& payload) override {
    std::lock_guard lock(mutex);
    events.emplace_back(event, payload);
  }

 private:
  shell::App* app_ = nullptr;
};

ShellHarness::ShellHarness(shell::AppConfig config, Configure configure) {
  auto host = std::make_unique<RecordingHost>();
  // Ownership goes to run() with the move below; this plain pointer is kept to reach the recorded
  // events.
  host_ = host.get();
  // The future is taken before the thread starts, because the host belongs to that thread's lambda
  // afterwards.
  auto created = host_->created.get_future();
  auto built = std::make_shared<shell::Builder>();
  configure(*built);
  loop_ = std::thread([this, built, config = std::move(config), host = std::move(host)]() mutable {
    // Static, so the argument array outlives the lambda and is there for as long as the
    // application may look at it.
    static char program[] = "quillbay-tests";
    static char* argv[] = {program, nullptr};
    exit_code_ = built->run(std::move(config), std::move(host), argv);
  });
  if (created.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    throw std::runtime_error("the application did not start");
  }
  app_ = created.get();
}

ShellHarness::~ShellHarness() {
  // The request must come before the join, which waits for run() to return.
  if (app_) app_->request_exit(0);
  if (loop_.joinable()) loop_.join();
}

std::optional<CallResult> ShellHarness::Pending::wait(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex);
  // The predicate covers an answer that came before the wait as well as a wake-up without one. On
  // timeout the empty result is returned.
  done.wait_for(lock, limit, [&] { return result.has_value(); });
  return result;
}

namespace {

shell::Reply reply_into(const std::shared_ptr<ShellHarness::Pending>& pending) {
  // The lambda shares ownership of the slot, so an answer that comes after the caller gave up
  // still has somewhere to go.
  return [pending](bool ok, shell::Answer answer) {
    const auto* value = std::get_if<shell::Outgoing>(&answer);
    // value points into answer, so it is copied here before json_text takes the answer away. An
    // answer of the other kind has its value parsed from the text instead.
    CallResult result{ok, value ? nlohmann::json(*value) : nlohmann::json(), ""};
    result.text = shell::json_text(std::move(answer));
    if (!value) result.value = nlohmann::json::parse(result.text);
    std::lock_guard lock(pending->mutex);
    pending->result = std::move(result);
    pending->done.notify_all();
  };
}

}  // namespace

std::shared_ptr<ShellHarness::Pending> ShellHarness::start_call(const std::string& cmd,
                                                                nlohmann::json args) {
  auto pending = std::make_shared<Pending>();
  app_->handle(shell::Invocation{cmd, std::move(args), reply_into(pending)});
  return pending;
}

CallResult ShellHarness::send(std::string_view text, std::chrono::milliseconds limit) {
  auto pending = std::make_shared<Pending>();
  app_->receive(text, reply_into(pending));
  auto answer = pending->wait(limit);
  if (!answer) throw std::runtime_error("no answer to a sent call");
  return *answer;
}

CallResult ShellHarness::call(const std::string& cmd, nlohmann::json args,
                              std::chrono::milliseconds limit) {
  auto answer = start_call(cmd, std::move(args))->wait(limit);
  if (!answer) throw std::runtime_error("no answer to " + cmd);
  return *answer;
}

std::vector<std::pair<std::string, nlohmann::json>> ShellHarness::events() {
  std::lock_guard lock(host_->mutex);
  // Converting to nlohmann::json sorts object keys; event_texts dumps the recorded payload itself
  // and so keeps their order.
  return {host_->events.begin(), host_->events.end()};
}

std::vector<std::pair<std::string, std::string>> ShellHarness::event_texts() {
  std::lock_guard lock(host_->mutex);
  std::vector<std::pair<std::string, std::string>> texts;
  for (const auto& [event, payload] : host_->events) texts.emplace_back(event, payload.dump());
  return texts;
}

shell::AppConfig test_config() {
  lib::Settings settings;
  settings.abaninja_web_base = "https://app.example";
  settings.abaninja_api_base = "https://api.example";
  settings.swidoc_web_base = "https://swidoc.example";
  return lib::app_config(settings);
}

}  // namespace quillbay::testing
