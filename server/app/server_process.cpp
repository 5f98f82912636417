/*
 * Runs a program as a child and learns its port through a pipe on its stdout. Start blocks until
 * the ready line arrives or the output ends; Stop and Kill signal the child, reap it and reset
 * pid_, which marks whether a child is running.
 */
#include "server/app/server_process.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>

namespace server {

ServerProcess::~ServerProcess() {
  if (pid_ > 0) Stop();
}

bool ServerProcess::Start(const std::string& program, const std::vector<std::string>& arguments, std::string* error) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) {
    *error = "pipe failed";
    return false;
  }
  pid_ = fork();
  if (pid_ < 0) {
    *error = "fork failed";
    return false;
  }
  if (pid_ == 0) {
    dup2(pipeFds[1], STDOUT_FILENO);
    close(pipeFds[0]);
    close(pipeFds[1]);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // execv returns only on failure; _exit then skips the exit handlers and stdio buffers copied
    // from the parent.
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  // With this end left open, fgets would never see the end of output if the child died.
  close(pipeFds[1]);
  FILE* out = fdopen(pipeFds[0], "r");
  char line[256];
  bool found = false;
  while (out && std::fgets(line, sizeof line, out)) {
    unsigned port = 0;
    const char* at = std::strrchr(line, ':');
    if (std::strncmp(line, "listening on ", 13) == 0 && at && std::sscanf(at + 1, "%u", &port) == 1) {
      port_ = static_cast<uint16_t>(port);
      found = true;
      break;
    }
  }
  if (out) std::fclose(out);  // the child's later writes to stdout go nowhere
  if (!found) {
    *error = "the server did not start (see its error output)";
    Stop();
    return false;
  }
  return true;
}

// Returns the exit code, or -1 when nothing runs or a signal ended the child.
int ServerProcess::Stop() {
  if (pid_ <= 0) return -1;
  kill(pid_, SIGTERM);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void ServerProcess::Kill() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
}

long ServerProcess::ResidentKilobytes() const {
  if (pid_ <= 0) return 0;
  std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
  std::string key;
  while (in >> key) {
    if (key == "VmRSS:") {
      long kb = 0;
      in >> kb;
      return kb;
    }
    // Drops the rest of the line, so the next word read is a key again.
    std::getline(in, key);
  }
  return 0;
}

}  // namespace server
