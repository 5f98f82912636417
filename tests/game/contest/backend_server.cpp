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

int FreePort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof address;
  int port = -1;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  close(fd);
  return port;
}

bool Accepts(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return ok;
}

nlohmann::json Settings() {
  std::ifstream in(std::string(SUSHI_SOURCE_ASSETS) + "/settings.json");
  nlohmann::json settings = nlohmann::json::parse(in, nullptr, false);
  return settings.is_object() ? settings : nlohmann::json::object();
}

size_t Collect(char* data, size_t size, size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

}  // namespace

std::string BackendServer::ApplicationId() { return Settings().value("BackendApplicationId", ""); }
std::string BackendServer::RestApiKey() { return Settings().value("BackendRestApiKey", ""); }
std::string BackendServer::MasterKey() { return "contest-test-master-key"; }

BackendServer::BackendServer() {
  if (const char* external = std::getenv("SUSHI_TEST_BACKEND")) {
    m_address = external;
    return;
  }
  int port = FreePort();
  if (port <= 0) {
    m_failure = "no free port";
    return;
  }
  char pattern[] = "/tmp/contest-backend-XXXXXX";
  if (!mkdtemp(pattern)) {
    m_failure = "no temp dir";
    return;
  }
  m_directory = pattern;
  std::vector<std::string> args = {SUSHI_SERVER_BINARY,
                                   "--address", "127.0.0.1",
                                   "--port", std::to_string(port),
                                   "--sqlite", m_directory + "/store.db",
                                   "--application-id", ApplicationId(),
                                   "--rest-api-key", RestApiKey(),
                                   "--master-key", MasterKey()};
  std::string log_path = m_directory + "/server.log";
  m_pid = fork();
  if (m_pid == 0) {
    FILE* log = std::fopen(log_path.c_str(), "w");
    if (log) {
      dup2(fileno(log), 1);
      dup2(fileno(log), 2);
    }
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (std::chrono::steady_clock::now() < until) {
    int status = 0;
    if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
      m_pid = -1;
      std::ifstream in(log_path);
      m_failure = "sushi-server exited: " + std::string(std::istreambuf_iterator<char>(in), {});
      return;
    }
    if (Accepts(port)) {
      m_address = "http://127.0.0.1:" + std::to_string(port) + "/1";
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  m_failure = "sushi-server did not start listening";
}

BackendServer::~BackendServer() {
  if (m_pid > 0) {
    kill(m_pid, SIGTERM);
    int status = 0;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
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
    std::error_code ignored;
    std::filesystem::remove_all(m_directory, ignored);
  }
}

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
