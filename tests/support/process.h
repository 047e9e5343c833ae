#pragma once
// A child process for tests: started with extra environment, its output
// captured, ended (and waited for) when the object goes.
#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quillbay::testing {

class ChildProcess {
 public:
  ChildProcess(const std::string& program, const std::vector<std::string>& args,
               const std::map<std::string, std::string>& env);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Waits for a line of standard output that starts with `prefix`.
  std::optional<std::string> wait_for_line(const std::string& prefix,
                                           std::chrono::milliseconds limit);
  // Waits for the exit; the exit code, or nothing when it did not end in time.
  std::optional<int> wait_exit(std::chrono::milliseconds limit);
  std::string standard_output();
  std::string standard_error();
  void terminate();
  pid_t pid() const { return pid_; }

 private:
  void pump(std::chrono::milliseconds limit);

  pid_t pid_ = -1;
  int out_fd_ = -1, err_fd_ = -1;
  std::string out_, err_;
  std::optional<int> exit_code_;
};

// The origin and token of the loopback host's "listening …" line.
struct LoopbackAddress {
  int port = 0;
  std::string token;
};
std::optional<LoopbackAddress> parse_listening_line(const std::string& line);

}  // namespace quillbay::testing
