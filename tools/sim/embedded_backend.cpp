#include "tools/sim/embedded_backend.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "engine/core/log.h"
#include "game/catalogue/build_settings.h"

namespace tools {

namespace {

std::string OwnDirectory() {
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string(".") : self.parent_path().string();
}

// Starts `program` with its output to `log_path`; with `line_pipe` its stdout comes back through a
// pipe instead. The child ends when this process does.
pid_t Spawn(const std::string& program, const std::vector<std::string>& arguments, const std::string& log_path,
            const std::vector<std::pair<std::string, std::string>>& environment, int* line_pipe) {
  // Everything the child needs is made before the fork: after it, only exec-safe calls.
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    bool replaced = false;
    for (const auto& [key, value] : environment) replaced |= std::strncmp(*e, (key + "=").c_str(), key.size() + 1) == 0;
    if (!replaced) env.emplace_back(*e);
  }
  for (const auto& [key, value] : environment) env.push_back(key + "=" + value);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = arguments;
  std::vector<char*> argv;
  std::string programCopy = program;
  argv.push_back(programCopy.data());
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  int fds[2] = {-1, -1};
  if (line_pipe && pipe2(fds, O_CLOEXEC) != 0) return -1;
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(1);
    const int log = open(log_path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (log >= 0) {
      dup2(log, STDERR_FILENO);
      if (!line_pipe) dup2(log, STDOUT_FILENO);
    }
    if (line_pipe) dup2(fds[1], STDOUT_FILENO);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  if (line_pipe) {
    close(fds[1]);
    *line_pipe = fds[0];
  }
  return pid;
}

// Reads the backend's "listening on ADDRESS:PORT" line; 0 when it does not come in time.
int ReadPort(int fd, std::chrono::seconds timeout) {
  std::string text;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char buffer[256];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) return 0;
    text.append(buffer, static_cast<size_t>(n));
    const size_t at = text.find("listening on ");
    const size_t end = at == std::string::npos ? at : text.find('\n', at);
    if (end != std::string::npos) {
      const size_t colon = text.rfind(':', end);
      return std::atoi(text.c_str() + colon + 1);
    }
  }
  return 0;
}

void End(pid_t& pid, std::chrono::seconds grace) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + grace;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    usleep(10000);
  }
  pid = -1;
}

}  // namespace

EmbeddedBackend::~EmbeddedBackend() { Stop(); }

bool EmbeddedBackend::StartIfNeeded(const Options& options) {
  BuildSettings& settings = BuildSettings::Instance();
  if (!settings.GetString("BackendAddress").empty() || Running()) return true;
  const std::string dir = options.programDir.empty() ? OwnDirectory() : options.programDir;
  std::error_code ec;
  std::filesystem::create_directories(options.dataDir, ec);
  const std::string assets = SUSHI_SOURCE_ASSETS;

  // Everyone on this backend comes from 127.0.0.1, so the per-address limits stay off; the
  // per-session ones stay on.
  int out = -1;
  m_server = Spawn(dir + "/sushi-server",
                   {"--listen", "127.0.0.1:0", "--store", "sqlite:" + options.dataDir + "/contest.db", "--bootstrap",
                    assets + "/data/shots.json", "--bootstrap", BuildSettings::DefaultPath(), "--signup-rate", "0",
                    "--address-create-rate", "0", "--log-level", "warning"},
                   options.dataDir + "/contest-server.log",
                   {{"SUSHI_APP_ID", settings.GetString("BackendApplicationId")},
                    {"SUSHI_REST_KEY", settings.GetString("BackendRestApiKey")}},
                   &out);
  const int port = m_server > 0 ? ReadPort(out, std::chrono::seconds(20)) : 0;
  if (out >= 0) close(out);
  if (port <= 0) {
    engine::log::Error("Local contest: the backend did not start (see " + options.dataDir + "/contest-server.log)");
    End(m_server, std::chrono::seconds(2));
    return false;
  }
  m_address = "http://127.0.0.1:" + std::to_string(port) + "/1";

  nlohmann::json values = settings.Values();
  values["BackendAddress"] = m_address;
  BuildSettings local;
  DataError error;
  if (!BuildSettings::Parse("settings with the local backend", values.dump(), local, error)) {
    engine::log::Error("Local contest: " + error.message);
    Stop();
    return false;
  }
  BuildSettings::Instance() = std::move(local);
  m_settingsChanged = true;

  if (options.players <= 0) return true;
  m_players = Spawn(dir + "/sushi-sim",
                    {"--url", m_address, "--players", std::to_string(options.players), "--seed",
                     std::to_string(options.seed), "--judge-every", std::to_string(options.judgeEverySeconds),
                     "--write-every", std::to_string(options.writeEverySeconds)},
                    options.dataDir + "/contest-players.log", {}, nullptr);
  if (m_players <= 0) engine::log::Warning("Local contest: the simulated players did not start");
  engine::log::Info("Local contest at " + m_address + " with " + std::to_string(options.players) + " simulated players");
  return true;
}

void EmbeddedBackend::Stop() {
  End(m_players, std::chrono::seconds(5));
  End(m_server, std::chrono::seconds(10));
  m_address.clear();
  if (m_settingsChanged) {
    nlohmann::json values = BuildSettings::Instance().Values();
    values["BackendAddress"] = "";
    BuildSettings restored;
    DataError error;
    if (BuildSettings::Parse("settings without the local backend", values.dump(), restored, error))
      BuildSettings::Instance() = std::move(restored);
    m_settingsChanged = false;
  }
}

}  // namespace tools
