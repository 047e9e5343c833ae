#pragma once
// Our own small desktop shell: plugins, state objects, the command table,
// the setup hook, one host (window or loopback server) and the GLib loop.
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/credentials/credential_store.h"
#include "shell/args.h"
#include "shell/commands.h"
#include "shell/config.h"
#include "shell/ipc.h"
#include "shell/paths.h"
#include "shell/tasks.h"

typedef struct _GMainLoop GMainLoop;

namespace quillbay::platform {
namespace dialogs {
class Dialogs;
}
namespace notify {
class Notifier;
}
namespace opener {
class Opener;
}
}  // namespace quillbay::platform

namespace quillbay::shell {

class App;

// Plugins are set up in registration order within their phase. The gate
// (single instance) runs before anything touches the disk; the early phase
// (logging) before the rest, so that their failures reach the log.
enum class PluginPhase { Gate, Early, Normal };

class Plugin {
 public:
  virtual ~Plugin() = default;
  virtual std::string name() const = 0;
  virtual PluginPhase phase() const { return PluginPhase::Normal; }
  // Throws to end the start.
  virtual void setup(App&) {}
  // One permitted page command of this plugin, on a task thread. Nothing
  // when the plugin does not offer the command.
  virtual std::optional<Answer> call(App&, const std::string& /*command*/, const Args& /*args*/) {
    return std::nullopt;
  }
  // GUI thread, as soon as the loop has ended: stop taking work from outside
  // the process; what the plugin holds stays until shutdown.
  virtual void stop_serving(App&) {}
  // At exit, in reverse registration order, after the teardown hook.
  virtual void shutdown(App&) {}
};

// Ends the start of a second instance, which exits with code 0.
struct SecondInstance {};

// The system facilities a host offers the plugins. A missing one leaves its
// plugin's commands unavailable.
struct PlatformLayers {
  std::shared_ptr<platform::dialogs::Dialogs> dialogs;
  std::shared_ptr<platform::notify::Notifier> notifier;
  std::shared_ptr<platform::opener::Opener> opener;
  platform::credentials::CredentialStores credentials;
};

// The transport to the page: the desktop window, or the loopback test server.
class Host {
 public:
  virtual ~Host() = default;
  // Once, before the application is built; throws when the host's
  // facilities cannot be set up.
  virtual PlatformLayers platform(const AppConfig&) { return {}; }
  // GUI thread. Creates the window; throws when it cannot.
  virtual void create(App& app) = 0;
  // GUI thread, after the setup hook.
  virtual void load_page(App& app) = 0;
  // GUI thread.
  virtual void deliver_event(const std::string& event, const Outgoing& payload) = 0;
  // GUI thread, after the loop ended.
  virtual void destroy() {}
};

using SetupHook = std::function<void(App&)>;
// At exit, once the loop has ended and before the plugins shut down (the
// database and the instance lock are still there): ends what the features
// still run. GUI thread; must not throw.
using TeardownHook = std::function<void(App&)>;

class App {
 public:
  const AppConfig& config() const { return config_; }
  const AppPaths& paths() const { return paths_; }
  TaskRunner& tasks() { return tasks_; }

  template <class T>
  T& state() {
    const auto it = states_.find(std::type_index(typeid(T)));
    if (it == states_.end()) throw std::logic_error("state object not registered");
    return *static_cast<T*>(it->second.get());
  }

  template <class P>
  P* find_plugin() {
    for (auto& plugin : plugins_) {
      if (auto* found = dynamic_cast<P*>(plugin.get())) return found;
    }
    return nullptr;
  }

  Host& host() { return *host_; }

  // Any thread: hands the event to the page through the GUI FIFO.
  void emit(const std::string& event, Outgoing payload);
  // Any thread: ends the loop, cleans up and starts the program again.
  void request_restart();
  // Any thread: ends the loop; the process exits with `code`.
  void request_exit(int code = 0);

  // Any thread: one call from the page.
  void handle(Invocation invocation);
  // Any thread: one call as the page sent it, the envelope text. Never
  // throws: a call that cannot be read, or whose dispatch fails, is answered
  // with a refusal text.
  void receive(std::string_view text, const Reply& reply) noexcept;

  bool restart_requested() const { return restart_; }

 private:
  friend class Builder;
  App(AppConfig config, AppPaths paths) : config_(std::move(config)), paths_(std::move(paths)) {}
  void call_plugin(Invocation invocation);
  // The one place a call is spawned onto a task thread of its own.
  void spawn_call(Invocation invocation, std::function<Answer(const Args&)> body);

  AppConfig config_;
  AppPaths paths_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> states_;
  std::vector<std::unique_ptr<Plugin>> plugins_;
  std::map<std::string, CommandHandler, std::less<>> commands_;
  std::unique_ptr<Host> host_;
  TaskRunner tasks_;
  GMainLoop* loop_ = nullptr;
  std::atomic<bool> restart_{false};
  std::atomic<int> exit_code_{0};
};

// Runs `body` and answers the call with its value, an AppError's {code}, or
// a refusal's text; any other failure (running out of memory too) is logged
// by its kind and answered with a text. Never throws.
void answer(const Reply& reply, const std::function<Answer()>& body) noexcept;

// Answers the call with a refusal text; never throws, for the tops of
// threads and C callbacks.
void refuse_call(const Reply& reply, const char* text) noexcept;

class Builder {
 public:
  Builder& plugin(std::unique_ptr<Plugin> plugin);
  template <class T>
  Builder& manage(std::shared_ptr<T> state) {
    if (!states_.emplace(std::type_index(typeid(T)), std::move(state)).second) {
      throw std::logic_error("a state object is registered once");
    }
    return *this;
  }
  // The page's commands; a name is registered once.
  Builder& commands(CommandList list);
  Builder& setup(SetupHook hook);
  Builder& teardown(TeardownHook hook);

  // Builds the application and runs the loop until it is asked to end, the
  // last window closes, or SIGTERM or SIGINT arrives; returns the exit code.
  // When a restart was asked for, executes the program again instead of
  // returning.
  int run(AppConfig config, std::unique_ptr<Host> host, char** argv);

 private:
  std::vector<std::unique_ptr<Plugin>> plugins_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> states_;
  std::map<std::string, CommandHandler, std::less<>> commands_;
  SetupHook setup_;
  TeardownHook teardown_;
};

// The fatal end of a start: one line on stderr and in the log.
void report_fatal(std::string_view description);

}  // namespace quillbay::shell
