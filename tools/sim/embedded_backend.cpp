/*
 * Runs a contest backend inside this process on a loopback port and points the global build
 * settings at it, so code that reads the address from there finds the local one. StartIfNeeded
 * brings up the store, the API and the HTTP server, swaps the settings, and then may launch
 * simulated players as a child process that talks to the same address. Stop goes the other way:
 * players, server, settings. A configured backend address makes the whole start a no-op.
 */
#include "tools/sim/embedded_backend.h"

#include <fcntl.h>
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
#include "server/api/api.h"
#include "server/api/schema.h"
#include "server/api/shared_objects.h"
#include "server/http/http_server.h"
#include "server/store/store.h"

namespace tools {

namespace {

// Follows Linux's link to the running executable; if it can't be read, the current directory is
// used.
std::string OwnDirectory() {
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string(".") : self.parent_path().string();
}

// Starts `program` with its output to `log_path`. The child ends when this process does.
pid_t Spawn(const std::string& program, const std::vector<std::string>& arguments, const std::string& log_path,
            const std::vector<std::pair<std::string, std::string>>& environment) {
  // Everything the child needs is made before the fork: after it, only exec-safe calls.
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    bool replaced = false;
    // The "=" is part of the comparison, so overriding PATH does not also drop a variable such as
    // PATHEXT.
    for (const auto& [key, value] : environment) replaced |= std::strncmp(*e, (key + "=").c_str(), key.size() + 1) == 0;
    if (!replaced) env.emplace_back(*e);
  }
  for (const auto& [key, value] : environment) env.push_back(key + "=" + value);
  std::vector<char*> envp;
  // These pointers lead into the strings of `env`, so the list must be complete by now: another
  // push_back could move the strings and leave the pointers dangling.
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = arguments;
  std::vector<char*> argv;
  std::string programCopy = program;
  argv.push_back(programCopy.data());
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  // Taken before the fork so that the child can compare it with its own parent.
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // If the parent died before prctl took effect, no signal will ever come. The child then
    // already has another parent and must leave by itself.
    if (getppid() != parent) _exit(1);
    // Appending keeps the output of earlier runs. If the file can't be opened, the child goes on
    // with the output it inherited.
    const int log = open(log_path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (log >= 0) {
      dup2(log, STDERR_FILENO);
      dup2(log, STDOUT_FILENO);
    }
    // Returns only on failure. The parent has its pid by then, so a missing program shows up as a
    // child that exits with 127, not as a -1 from Spawn.
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  return pid;
}

// Asks the child to end, looks every 10 ms whether it has, and kills it once `grace` is over. Both
// ways collect its exit status, so no zombie remains. The pid becomes -1, which turns a second
// call into a no-op.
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

// The backend's pieces, in the order they are made; they are taken down in the reverse order.
struct EmbeddedBackend::LocalServer {
  // The API is built on a reference to the store, and the server's handler calls the API, so each
  // piece must outlive the one below it.
  std::unique_ptr<server::Store> store;
  std::unique_ptr<server::Api> api;
  std::unique_ptr<server::HttpServer> http;

  // May return false with only some of the pieces made; the destructor copes with that.
  bool Start(const std::string& data_dir, const BuildSettings& settings, std::string* error) {
    const std::string assets = SUSHI_SOURCE_ASSETS;
    auto schema = server::Schema::Load(assets + "/../server/schema/game.json", {}, error);
    if (!schema) return false;
    store = server::OpenStore("sqlite:" + data_dir + "/contest.db", {}, error);
    if (!store) return false;
    const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    for (const std::string& path : {assets + "/data/shots.json", BuildSettings::DefaultPath()}) {
      auto objects = server::LoadSharedObjects(path, error);
      if (!objects || server::EnsureSharedObjects(*store, *objects, now, error) < 0) return false;
    }
    server::ApiOptions options;
    options.appId = settings.GetString("BackendApplicationId");
    options.restKey = settings.GetString("BackendRestApiKey");
    options.requestLogLevel = "debug";
    // Everyone on this backend comes from 127.0.0.1, so the per-address limits stay off; the
    // per-session ones stay on.
    options.limits.signUpsPerSecondPerAddress = 0;
    options.limits.createsPerSecondPerAddress = 0;
    api = std::make_unique<server::Api>(*store, std::move(*schema), std::move(options));
    // Port 0 lets the system pick a free port, so the real number can be asked for only after
    // Start. The handler captures `this`, so the object has to stay where it is; moving the
    // unique_ptr that holds it is fine.
    http = std::make_unique<server::HttpServer>(
        server::HttpServerOptions{.address = "127.0.0.1", .port = 0, .threads = 2},
        [this](server::HttpRequest&& request, server::HttpResponder respond) {
          api->Handle(std::move(request), std::move(respond));
        });
    return http->Start(error);
  }

  ~LocalServer() {
    // The server is stopped before the store is closed, as its requests lead there. The tests for
    // null cover a Start that failed early.
    if (http) http->Stop();
    if (store) store->Close();
    http.reset();
    api.reset();
    store.reset();
  }
};

EmbeddedBackend::EmbeddedBackend() = default;
EmbeddedBackend::~EmbeddedBackend() { Stop(); }

bool EmbeddedBackend::StartIfNeeded(const Options& options) {
  BuildSettings& settings = BuildSettings::Instance();
  // True here means there is a backend to talk to, not that this call started one.
  if (!settings.GetString("BackendAddress").empty() || Running()) return true;
  const std::string dir = options.programDir.empty() ? OwnDirectory() : options.programDir;
  std::error_code ec;
  std::filesystem::create_directories(options.dataDir, ec);

  auto backend = std::make_unique<LocalServer>();
  std::string start_error;
  if (!backend->Start(options.dataDir, settings, &start_error)) {
    engine::log::Error("Local contest: the backend did not start: " + start_error);
    return false;
  }
  const int port = backend->http->Port();
  m_server = std::move(backend);
  m_address = "http://127.0.0.1:" + std::to_string(port) + "/1";

  // The new address goes into a copy of the values, which is parsed as a complete set of settings.
  // The global ones are replaced only if that succeeds.
  nlohmann::json values = settings.Values();
  values["BackendAddress"] = m_address;
  BuildSettings local;
  DataError error;
  if (!BuildSettings::Parse("settings with the local backend", values.dump(), local, error)) {
    engine::log::Error("Local contest: " + error.message);
    // m_settingsChanged is still false, so this takes down the server and leaves the settings
    // alone.
    Stop();
    return false;
  }
  BuildSettings::Instance() = std::move(local);
  m_settingsChanged = true;

  // Without players the backend still runs, and that counts as success.
  if (options.players <= 0) return true;
  m_players = Spawn(dir + "/sushi-sim",
                    {"--url", m_address, "--players", std::to_string(options.players), "--seed",
                     std::to_string(options.seed), "--judge-every", std::to_string(options.judgeEverySeconds),
                     "--write-every", std::to_string(options.writeEverySeconds)},
                    options.dataDir + "/contest-players.log", {});
  if (m_players <= 0) engine::log::Warning("Local contest: the simulated players did not start");
  engine::log::Info("Local contest at " + m_address + " with " + std::to_string(options.players) + " simulated players");
  return true;
}

void EmbeddedBackend::Stop() {
  // The players go first, while the server they talk to is still up; this can take about five
  // seconds.
  End(m_players, std::chrono::seconds(5));
  m_server.reset();
  m_address.clear();
  if (m_settingsChanged) {
    nlohmann::json values = BuildSettings::Instance().Values();
    // Empty is what the address was before, as StartIfNeeded goes no further otherwise. Working
    // from the current values keeps other settings changed in the meantime.
    values["BackendAddress"] = "";
    BuildSettings restored;
    DataError error;
    if (BuildSettings::Parse("settings without the local backend", values.dump(), restored, error))
      BuildSettings::Instance() = std::move(restored);
    m_settingsChanged = false;
  }
}

}  // namespace tools
