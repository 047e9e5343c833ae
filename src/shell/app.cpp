#include "shell/app.h"

#include <glib-unix.h>
#include <glib.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>

#include "domain/app_error.h"
#include "log/log.h"
#include "shell/main_queue.h"

namespace quillbay::shell {
namespace {

constexpr std::string_view plugin_prefix = "plugin:";

// Commands still running at exit get this long to end.
constexpr std::chrono::seconds exit_grace{2};

// A failure of ours: the page gets a plain text, the log the failure's kind
// (`error` is null for an exception that is no std::exception).
void refuse_unexpected(const Reply& reply, std::string_view what, const std::exception* error,
                       const char* text) noexcept {
  try {
    const std::string description =
        error ? describe_exception(*error) : "an exception of unknown kind";
    log::error("quillbay::shell", std::string(what) + " failed unexpectedly: " + description);
  } catch (...) {
  }
  refuse_call(reply, text);
}

}  // namespace

void refuse_call(const Reply& reply, const char* text) noexcept {
  try {
    reply(false, text);
  } catch (...) {
  }
}

void report_fatal(std::string_view description) {
  const std::string text = "the application failed while running: " + std::string(description);
  std::cerr << text << std::endl;
  log::error("quillbay", text);
}

void answer(const Reply& reply, const std::function<Answer()>& body) noexcept {
  constexpr const char* failed = "the command failed unexpectedly";
  try {
    try {
      reply(true, body());
    } catch (const NoReply&) {
    } catch (const AppError& error) {
      reply(false, serialize_app_error(error));
    } catch (const Refusal& refusal) {
      reply(false, refusal.what());
    }
  } catch (const std::exception& error) {
    // Also where the answer itself could not be made or sent, as when a
    // large one finds no memory: the call still gets a short text.
    refuse_unexpected(reply, "a command", &error, failed);
  } catch (...) {
    refuse_unexpected(reply, "a command", nullptr, failed);
  }
}

void App::emit(const std::string& event, Outgoing payload) {
  post_to_main([this, event, payload = std::move(payload)] {
    if (host_) host_->deliver_event(event, payload);
  });
}

void App::request_restart() {
  // Set before the exit is posted, so that run sees it once the loop has ended.
  restart_ = true;
  request_exit(0);
}

void App::request_exit(int code) {
  exit_code_ = code;
  post_to_main([this] {
    if (loop_) g_main_loop_quit(loop_);
  });
}

void App::handle(Invocation invocation) {
  if (std::string_view(invocation.cmd).starts_with(plugin_prefix)) {
    call_plugin(std::move(invocation));
    return;
  }
  const auto command = commands_.find(invocation.cmd);
  if (command == commands_.end()) {
    invocation.reply(false, "command " + invocation.cmd + " not found");
    return;
  }
  spawn_call(std::move(invocation),
             [this, handler = command->second](const Args& args) { return handler(*this, args); });
}

void App::spawn_call(Invocation invocation, std::function<Answer(const Args&)> body) {
  tasks_.spawn([body = std::move(body), invocation = std::move(invocation)]() mutable {
    answer(invocation.reply,
           [&] { return body(Args(invocation.cmd, std::move(invocation.args))); });
  });
}

void App::receive(std::string_view text, const Reply& reply) noexcept {
  constexpr const char* failed = "the call could not be handled";
  try {
    handle(parse_invocation(text, reply));
  } catch (const Refusal& refusal) {
    refuse_call(reply, refusal.what());
  } catch (const std::exception& error) {
    refuse_unexpected(reply, "a call", &error, failed);
  } catch (...) {
    refuse_unexpected(reply, "a call", nullptr, failed);
  }
}

void App::call_plugin(Invocation invocation) {
  const std::string_view name = std::string_view(invocation.cmd).substr(plugin_prefix.size());
  const auto bar = name.find('|');
  if (bar == std::string_view::npos) {
    invocation.reply(false, "command " + invocation.cmd + " not found");
    return;
  }
  const std::string plugin_name(name.substr(0, bar));
  const std::string command(name.substr(bar + 1));
  const auto allowed = config_.permissions.find(plugin_name);
  if (allowed == config_.permissions.end() || !allowed->second.contains(command)) {
    invocation.reply(false,
                     plugin_name + "." + command + " not allowed by the application's permissions");
    return;
  }
  Plugin* plugin = nullptr;
  for (auto& candidate : plugins_) {
    if (candidate->name() == plugin_name) plugin = candidate.get();
  }
  if (!plugin) {
    invocation.reply(false, "plugin " + plugin_name + " not found");
    return;
  }
  spawn_call(std::move(invocation), [this, plugin, command](const Args& args) -> Answer {
    auto result = plugin->call(*this, command, args);
    if (!result) throw Refusal("command " + args.command() + " is not available");
    return std::move(*result);
  });
}

Builder& Builder::plugin(std::unique_ptr<Plugin> plugin) {
  plugins_.push_back(std::move(plugin));
  return *this;
}

Builder& Builder::commands(CommandList list) {
  for (Command& command : list) {
    if (!commands_.emplace(command.name, std::move(command.handler)).second) {
      throw std::logic_error("a command is registered once: " + command.name);
    }
  }
  return *this;
}

Builder& Builder::setup(SetupHook hook) {
  setup_ = std::move(hook);
  return *this;
}

Builder& Builder::teardown(TeardownHook hook) {
  teardown_ = std::move(hook);
  return *this;
}

namespace {

void setup_plugins(App& app, std::vector<std::unique_ptr<Plugin>>& plugins) {
  // One pass per phase: plugins registered as Normal A, Gate B, Early C are set up as B, C, A. A
  // throw leaves the rest without setup.
  for (const PluginPhase phase : {PluginPhase::Gate, PluginPhase::Early, PluginPhase::Normal}) {
    for (auto& plugin : plugins) {
      if (plugin->phase() == phase) plugin->setup(app);
    }
  }
}

void stop_serving(App& app, std::vector<std::unique_ptr<Plugin>>& plugins) {
  for (auto& plugin : plugins) {
    try {
      plugin->stop_serving(app);
    } catch (...) {
    }
  }
}

// A session's end (SIGTERM) or an interrupt ends the loop like a closed
// window, so that the exit runs its whole course. The sources' ids.
std::vector<guint> end_loop_on_signals(App& app) {
  std::vector<guint> sources;
  for (const int signal : {SIGTERM, SIGINT}) {
    sources.push_back(g_unix_signal_add(
        signal,
        [](gpointer data) -> gboolean {
          try {
            static_cast<App*>(data)->request_exit(0);
          } catch (...) {
          }
          return G_SOURCE_CONTINUE;
        },
        &app));
  }
  return sources;
}

void shutdown_plugins(App& app, std::vector<std::unique_ptr<Plugin>>& plugins) {
  // After a failed start this also reaches plugins whose setup did not run, so shutdown must cope
  // with that. Exceptions are dropped so that the remaining plugins still get their turn.
  for (auto it = plugins.rbegin(); it != plugins.rend(); ++it) {
    try {
      (*it)->shutdown(app);
    } catch (...) {
    }
  }
}

// Read at start: once an update is renamed over the program, /proc/self/exe
// names the old, deleted file.
std::string program_path() {
  std::error_code no_link;
  const std::string path = std::filesystem::read_symlink("/proc/self/exe", no_link).string();
  return path.empty() ? "/proc/self/exe" : path;
}

[[noreturn]] void execute_again(const std::string& program, char** argv) {
  // Returns only on failure. On success the new program replaces this process without running any
  // destructors.
  execv(program.c_str(), argv);
  std::perror("restart failed");
  std::_Exit(1);
}

}  // namespace

int Builder::run(AppConfig config, std::unique_ptr<Host> host, char** argv) {
  const std::string program = program_path();
  AppPaths paths = resolve_paths(config.identifier);
  App app(std::move(config), std::move(paths));
  app.states_ = std::move(states_);
  app.plugins_ = std::move(plugins_);
  app.commands_ = std::move(commands_);
  app.host_ = std::move(host);

  try {
    setup_plugins(app, app.plugins_);
  } catch (const SecondInstance&) {
    shutdown_plugins(app, app.plugins_);
    return 0;
  } catch (const std::exception& error) {
    report_fatal(describe_exception(error));
    shutdown_plugins(app, app.plugins_);
    log::shutdown();
    return 1;
  }

  app.loop_ = g_main_loop_new(nullptr, FALSE);
  const std::vector<guint> signal_sources = end_loop_on_signals(app);
  post_to_main([&] {
    try {
      app.host_->create(app);
      if (setup_) setup_(app);
      app.host_->load_page(app);
    } catch (const std::exception& error) {
      report_fatal(describe_exception(error));
      app.exit_code_ = 1;
      g_main_loop_quit(app.loop_);
    }
  });
  g_main_loop_run(app.loop_);
  for (const guint source : signal_sources) g_source_remove(source);

  // In this order: no more work from outside, the window gone, what the
  // features run ended, then the plugins (database, instance lock) and the
  // log. A second start meanwhile finds the lock held and no one to hand
  // over to, and waits.
  stop_serving(app, app.plugins_);
  app.host_->destroy();
  if (teardown_) teardown_(app);
  if (!app.tasks_.wait_all(exit_grace)) {
    // A command still blocked (on the network, say) must not outlive the
    // objects it uses: end the process here.
    log::warn("quillbay::shell", "commands still running at exit");
    log::shutdown();
    if (app.restart_) execute_again(program, argv);
    std::_Exit(app.exit_code_);
  }
  shutdown_plugins(app, app.plugins_);
  log::shutdown();
  g_main_loop_unref(app.loop_);
  app.loop_ = nullptr;
  if (app.restart_) execute_again(program, argv);
  return app.exit_code_;
}

}  // namespace quillbay::shell
