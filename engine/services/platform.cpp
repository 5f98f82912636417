/*
 * Backs the device services with POSIX processes, environment variables and sockets. Opening an
 * address goes through a pattern check, a PATH search and a spawn, whose child is awaited on a
 * detached thread. Reachability splits the configured address, resolves the host and tries the
 * results in turn until one accepts a TCP connection; the calling thread waits meanwhile.
 */
#include "engine/services/platform.h"

#include <netdb.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "engine/core/log.h"

extern char** environ;

namespace engine {

std::string FindProgram(const std::string& program) {
  // A name with a slash is taken as a path and tested as it stands, without a PATH search.
  if (program.find('/') != std::string::npos) return ::access(program.c_str(), X_OK) == 0 ? program : "";
  const char* path = std::getenv("PATH");
  std::stringstream folders(path ? path : "/usr/bin:/bin");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    if (folder.empty()) continue;
    std::string candidate = folder + "/" + program;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

bool SpawnDetached(const std::string& program, const std::vector<std::string>& arguments) {
  std::string found = FindProgram(program);
  if (found.empty()) return false;
  std::vector<std::string> owned{found};
  owned.insert(owned.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // The pointers refer into the strings of owned, so they are taken only once that vector is
  // complete; growing it later could move the strings. By convention argv starts with the program
  // itself and ends with a null pointer.
  for (auto& argument : owned) argv.push_back(argument.data());
  argv.push_back(nullptr);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  pid_t pid = 0;
  int error = posix_spawn(&pid, found.c_str(), nullptr, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  // posix_spawn returns the error number itself, so errno is not consulted.
  if (error != 0) {
    log::Warning("Cannot start " + found + ": " + std::strerror(error));
    return false;
  }
  // Reaped off the main thread, so no finished helper lingers and nothing waits for it.
  std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
  return true;
}

bool IsOpenableAddress(const std::string& address) {
  static const std::regex pattern(R"(^(https?://[^\s]+|mailto:[^\s]+|market://[^\s]+)$)", std::regex::icase);
  return std::regex_match(address, pattern);
}

std::string LanguageOfLocale(const std::string& locale) {
  // Cuts at the first separator: "de:en", the list form LANGUAGE may have, gives "de", and
  // "C.UTF-8" gives "C", which then becomes "en".
  std::string language = locale.substr(0, locale.find_first_of("_.@:"));
  if (language.empty() || language == "C" || language == "POSIX") return "en";
  for (char& c : language) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return language;
}

DesktopPlatform::DesktopPlatform(std::function<void()> quit) : m_quit(std::move(quit)) {}

bool DesktopPlatform::OpenAddress(const std::string& address) {
  // Only addresses go to the opener: a file path or an option-like string would make it run or
  // open something else.
  if (!IsOpenableAddress(address)) {
    log::Warning("Not an address to open: " + address);
    return false;
  }
  if (!SpawnDetached(m_opener, {address})) {
    log::Warning("No program to open " + address);
    return false;
  }
  log::Info("Opened " + address);
  return true;
}

void DesktopPlatform::Quit() {
  if (m_quit) m_quit();
}

std::string DesktopPlatform::DeviceLanguage() const {
  // The first variable that is set and not empty decides, so LANGUAGE outranks LANG.
  for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value && *value) return LanguageOfLocale(value);
  }
  return "en";
}

bool SplitHostPort(const std::string& address, std::string& host, int& port) {
  static const std::regex pattern(R"(^(https?)://(\[[^\]]+\]|[^/:?#]+)(?::(\d+))?([/?#].*)?$)", std::regex::icase);
  std::smatch match;
  if (!std::regex_match(address, match, pattern)) return false;
  host = match[2].str();
  if (host.size() > 2 && host.front() == '[') host = host.substr(1, host.size() - 2);
  // The pattern admits two schemes, and five letters means https in whatever case it was written.
  bool secure = match[1].str().size() == 5;
  port = match[3].matched ? std::atoi(match[3].str().c_str()) : (secure ? 443 : 80);
  return port > 0 && port < 65536;
}

BackendReachability::BackendReachability(std::string backendAddress, int timeoutMs)
    : m_address(std::move(backendAddress)), m_timeoutMs(timeoutMs) {}

namespace {

bool ConnectWithin(const addrinfo& target, int timeoutMs) {
  // Non-blocking, so connect returns at once and poll can bound the wait; close-on-exec keeps the
  // socket out of spawned programs.
  int fd = ::socket(target.ai_family, target.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, target.ai_protocol);
  if (fd < 0) return false;
  bool ok = false;
  if (::connect(fd, target.ai_addr, target.ai_addrlen) == 0) {
    ok = true;
  } else if (errno == EINPROGRESS) {
    pollfd waiting{fd, POLLOUT, 0};
    if (::poll(&waiting, 1, timeoutMs) == 1) {
      // A socket turns writable when the connection fails as well, so SO_ERROR tells success from
      // refusal.
      int error = 0;
      socklen_t length = sizeof error;
      ok = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
    }
  }
  ::close(fd);
  return ok;
}

}  // namespace

NetworkReachability BackendReachability::Reachability() {
  if (m_address.empty()) return NetworkReachability::ReachableViaLocalAreaNetwork;
  std::string host;
  int port = 0;
  if (!SplitHostPort(m_address, host, port)) {
    log::Warning("Backend address is not an http address: " + m_address);
    return NetworkReachability::NotReachable;
  }
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) {
    return NetworkReachability::NotReachable;
  }
  bool reached = false;
  // The timeout counts per address: two that stay silent at 1500 ms each take about 3 seconds.
  for (addrinfo* it = found; it && !reached; it = it->ai_next) reached = ConnectWithin(*it, m_timeoutMs);
  ::freeaddrinfo(found);
  return reached ? NetworkReachability::ReachableViaLocalAreaNetwork : NetworkReachability::NotReachable;
}

}  // namespace engine
