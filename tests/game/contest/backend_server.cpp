/*
 * Runs the backend that contest tests talk to and sends operator requests to it over HTTP. The
 * constructor either takes the address from SUSHI_TEST_BACKEND or forks a server child and reads
 * its stdout until it names its port. The address is set last, so a non-empty address is the sign
 * of a successful start. The application id and REST key come from the same settings file for
 * server, client settings and operator requests, so they agree for a server started here. The
 * destructor ends the child before it deletes the directory holding the store and log.
 */
#include "tests/game/contest/backend_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include <curl/curl.h>
#include <nlohmann/json.hpp>

namespace {

// Parsing runs with exceptions off, so a missing or malformed file gives a non-object, which
// becomes an empty object; the key getters then return "".
nlohmann::json Settings() {
  std::ifstream in(std::string(SUSHI_SOURCE_ASSETS) + "/settings.json");
  nlohmann::json settings = nlohmann::json::parse(in, nullptr, false);
  return settings.is_object() ? settings : nlohmann::json::object();
}

// libcurl may call this several times for one response, hence the append. Returning any count
// other than the bytes received would abort the transfer.
size_t Collect(char* data, size_t size, size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

}  // namespace

BackendSettings BackendServer::ClientSettings(bool is_debug_build) const {
  BackendSettings settings;
  settings.address = m_address;
  settings.applicationId = ApplicationId();
  settings.restApiKey = RestApiKey();
  settings.isDebugBuild = is_debug_build;
  return settings;
}

std::string BackendServer::ApplicationId() { return Settings().value("BackendApplicationId", ""); }
std::string BackendServer::RestApiKey() { return Settings().value("BackendRestApiKey", ""); }
std::string BackendServer::MasterKey() { return "contest-test-master-key"; }

BackendServer::BackendServer() {
  // On this path m_pid stays -1 and m_directory stays empty, so the destructor neither signals a
  // process nor deletes anything.
  if (const char* external = std::getenv("SUSHI_TEST_BACKEND")) {
    m_address = external;
    return;
  }
  // mkdtemp writes the chosen name over the X characters, so this must be a writable array.
  char pattern[] = "/tmp/contest-backend-XXXXXX";
  if (!mkdtemp(pattern)) {
    m_failure = "no temp dir";
    return;
  }
  m_directory = pattern;
  std::string assets = SUSHI_SOURCE_ASSETS;
  // Port 0 lets the kernel pick a free port, which is why the real one has to be read back from
  // the child.
  std::vector<std::string> args = {SUSHI_SERVER_BINARY,
                                   "--listen", "127.0.0.1:0",
                                   "--store", "sqlite:" + m_directory + "/store.db",
                                   "--bootstrap", assets + "/data/shots.json",
                                   "--bootstrap", assets + "/settings.json",
                                   "--create-rate", "0",
                                   "--address-create-rate", "0",
                                   "--signup-rate", "0",
                                   "--log-level", "warning"};
  int out[2];
  if (pipe(out) != 0) {
    m_failure = "no pipe";
    return;
  }
  std::string log_path = m_directory + "/server.log";
  std::string app_id = ApplicationId(), rest_key = RestApiKey(), master_key = MasterKey();
  m_pid = fork();
  if (m_pid == 0) {
    // The keys go through the environment, out of the process list.
    setenv("SUSHI_APP_ID", app_id.c_str(), 1);
    setenv("SUSHI_REST_KEY", rest_key.c_str(), 1);
    setenv("SUSHI_MASTER_KEY", master_key.c_str(), 1);
    // After the copy to descriptor 1 both pipe ends are closed, so the child's stdout is its only
    // write end and the reader sees end of file when it exits.
    dup2(out[1], 1);
    FILE* log = std::fopen(log_path.c_str(), "w");
    if (log) dup2(fileno(log), 2);
    close(out[0]);
    close(out[1]);
    // These pointers refer into args, which therefore has to stay unchanged until execv; the null
    // entry ends the list.
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Reached only when execv fails. _exit skips the exit handlers and stdio buffers inherited
    // from the test process.
    _exit(127);
  }
  // If the parent kept this write end, fgets below would never see end of file from a child that
  // died early.
  close(out[1]);
  // The server tells its port on one stdout line: "listening on 127.0.0.1:PORT".
  FILE* stream = fdopen(out[0], "r");
  char line[256];
  std::string listening;
  while (stream && std::fgets(line, sizeof line, stream)) {
    std::string text = line;
    auto at = text.find("listening on ");
    if (at != std::string::npos) {
      // 13 is the length of "listening on ", so only host and port remain.
      listening = text.substr(at + 13);
      while (!listening.empty() && (listening.back() == '\n' || listening.back() == '\r')) listening.pop_back();
      break;
    }
  }
  // Keep the pipe open (and drained) so the server never blocks on a full stdout.
  if (stream) {
    // The detached thread owns the stream and ends once the child's stdout closes.
    std::thread([stream] {
      char rest[256];
      while (std::fgets(rest, sizeof rest, stream)) {
      }
      std::fclose(stream);
    }).detach();
  }
  if (listening.empty()) {
    // The log holds the child's stderr, so it can tell why the start failed.
    std::ifstream in(log_path);
    m_failure = "sushi-server did not start: " + std::string(std::istreambuf_iterator<char>(in), {});
    return;
  }
  m_address = "http://" + listening + "/1";
}

BackendServer::~BackendServer() {
  if (m_pid > 0) {
    kill(m_pid, SIGTERM);
    int status = 0;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Polls for up to five seconds so the server can shut down by itself; after SIGKILL the
    // blocking waitpid still reaps it.
    while (waitpid(m_pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > until) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  if (!m_directory.empty()) {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_directory, ignored);
  }
}

// Returns 0 when the transfer itself fails, so a caller expecting 200 or 201 fails too.
long BackendServer::Operator(const std::string& method, const std::string& path, const std::string& body,
                             std::string* response) const {
  CURL* easy = curl_easy_init();
  std::string url = m_address + path;
  std::string received;
  curl_slist* headers = nullptr;
  headers = curl_slist_append(headers, ("X-Parse-Application-Id: " + ApplicationId()).c_str());
  headers = curl_slist_append(headers, ("X-Parse-Master-Key: " + MasterKey()).c_str());
  headers = curl_slist_append(headers, "Content-Type: application/json");
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
  // libcurl keeps only the pointer to the body, so the string must live until the transfer ends.
  if (!body.empty()) curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.c_str());
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, Collect);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &received);
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, 10000L);
  long status = 0;
  if (curl_easy_perform(easy) == CURLE_OK) curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
  curl_slist_free_all(headers);
  curl_easy_cleanup(easy);
  if (response) *response = received;
  return status;
}
