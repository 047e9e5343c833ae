/*
 * Starts a program with two pipes on its output and gathers what it writes while the caller waits
 * for a line or for its end. The constructor builds the environment and arguments, forks, and
 * keeps the read ends. Both waiting loops go through pump, which moves whatever the pipes hold
 * into two strings, so output is collected while a caller waits or asks for it and not in the
 * background. Once the exit is collected its code is kept, and terminate then sends no more
 * signals. A separate parser takes the port and token out of a loopback host's start line.
 */
#include "support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace quillbay::testing {

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args,
                           const std::map<std::string, std::string>& env) {
  int out[2], err[2];
  // O_CLOEXEC closes the pipe ends in the child at execve. The copies that dup2 makes do not carry
  // the flag, so standard output and error stay open there.
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  std::map<std::string, std::string> merged;
  for (char** entry = environ; *entry; ++entry) {
    const std::string text = *entry;
    const auto equals = text.find('=');
    merged[text.substr(0, equals)] = text.substr(equals + 1);
  }
  // Applied after the inherited variables, so a name given in both takes the caller's value.
  for (const auto& [name, value] : env) merged[name] = value;
  std::vector<std::string> env_texts;
  for (const auto& [name, value] : merged) env_texts.push_back(name + "=" + value);
  // These hold bare pointers into env_texts and arg_texts. Both text vectors must be complete
  // before the pointers are taken, since growing them could move the strings.
  std::vector<char*> envp, argv;
  for (auto& text : env_texts) envp.push_back(text.data());
  envp.push_back(nullptr);
  std::vector<std::string> arg_texts{program};
  arg_texts.insert(arg_texts.end(), args.begin(), args.end());
  for (auto& text : arg_texts) argv.push_back(text.data());
  argv.push_back(nullptr);

  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork");
  if (pid_ == 0) {
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    // The child leads a process group of its own, so that terminate can signal it together with
    // the processes it started.
    setpgid(0, 0);
    execve(program.c_str(), argv.data(), envp.data());
    // Reached when execve fails; wait_exit then reports 127. _exit skips the exit handlers and
    // stream buffers copied from the parent.
    _exit(127);
  }
  // The parent must give up its write ends, or the pipes would not report end of file after the
  // child is gone.
  close(out[1]);
  close(err[1]);
  out_fd_ = out[0];
  err_fd_ = err[0];
}

ChildProcess::~ChildProcess() {
  terminate();
  if (out_fd_ >= 0) close(out_fd_);
  if (err_fd_ >= 0) close(err_fd_);
}

void ChildProcess::pump(std::chrono::milliseconds limit) {
  pollfd fds[2] = {{out_fd_, POLLIN, 0}, {err_fd_, POLLIN, 0}};
  if (poll(fds, 2, static_cast<int>(limit.count())) <= 0) return;
  char buffer[4096];
  for (int i = 0; i < 2; ++i) {
    // A closed pipe reports POLLHUP and may still hold data, so it is read too; at end of file
    // read gives 0 and nothing is added.
    if (!(fds[i].revents & (POLLIN | POLLHUP))) continue;
    const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
    if (got > 0) (i == 0 ? out_ : err_).append(buffer, static_cast<std::size_t>(got));
  }
}

std::optional<std::string> ChildProcess::wait_for_line(const std::string& prefix,
                                                       std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // Start of the first line not yet checked. An unfinished line stays ahead of it: after "a\nlis"
  // it is 2, and the search goes on from there once the rest arrives. Each call begins at 0 again,
  // so a line captured earlier is found too.
  std::size_t searched = 0;
  for (;;) {
    for (std::size_t end; (end = out_.find('\n', searched)) != std::string::npos;
         searched = end + 1) {
      const std::string line = out_.substr(searched, end - searched);
      if (line.rfind(prefix, 0) == 0) return line;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    pump(std::min(left, std::chrono::milliseconds(100)));
  }
}

std::optional<int> ChildProcess::wait_exit(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!exit_code_) {
    int status = 0;
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      // An end by signal becomes 128 plus its number, as in a shell: SIGKILL (9) gives 137.
      exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      break;
    }
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    // Reading while waiting keeps a child that writes a lot from blocking on a full pipe and so
    // not ending.
    pump(std::chrono::milliseconds(20));
  }
  pump(std::chrono::milliseconds(0));
  return exit_code_;
}

std::string ChildProcess::standard_output() {
  pump(std::chrono::milliseconds(0));
  return out_;
}

std::string ChildProcess::standard_error() {
  pump(std::chrono::milliseconds(0));
  return err_;
}

void ChildProcess::terminate() {
  // After the exit was collected the system may give the process id to another process, so it must
  // not be signalled again.
  if (pid_ <= 0 || exit_code_) return;
  kill(-pid_, SIGTERM);
  if (!wait_exit(std::chrono::seconds(10))) {
    kill(-pid_, SIGKILL);
    wait_exit(std::chrono::seconds(10));
  }
}

std::optional<LoopbackAddress> parse_listening_line(const std::string& line) {
  static constexpr std::string_view prefix = "listening http://127.0.0.1:";
  if (line.rfind(prefix, 0) != 0) return std::nullopt;
  const auto slash = line.find("/?token=", prefix.size());
  if (slash == std::string::npos) return std::nullopt;
  const std::string port = line.substr(prefix.size(), slash - prefix.size());
  const std::string token = line.substr(slash + 8);
  const auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
  const auto is_hex = [&](char c) { return is_digit(c) || (c >= 'a' && c <= 'f'); };
  if (port.empty() || port.size() > 5 || !std::all_of(port.begin(), port.end(), is_digit) ||
      token.empty() || !std::all_of(token.begin(), token.end(), is_hex)) {
    return std::nullopt;
  }
  return LoopbackAddress{std::stoi(port), token};
}

}  // namespace quillbay::testing
