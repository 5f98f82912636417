// Runs build/sushi-server as a child process (for load tests, crash tests and tools): starts it,
// reads the port from its first line, and stops or kills it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace server {

class ServerProcess {
 public:
  ServerProcess() = default;
  ~ServerProcess();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  // Starts `program` with the arguments (add --listen 127.0.0.1:0) and waits for its "listening on" line.
  bool Start(const std::string& program, const std::vector<std::string>& arguments, std::string* error);
  uint16_t Port() const { return port_; }
  pid_t Pid() const { return pid_; }
  // SIGTERM and wait (finishes queued writes); SIGKILL at once.
  int Stop();
  void Kill();
  // Resident memory now, in kilobytes (0 when not running).
  long ResidentKilobytes() const;

 private:
  pid_t pid_ = -1;
  uint16_t port_ = 0;
};

}  // namespace server
