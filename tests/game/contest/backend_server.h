#pragma once
// A real contest backend for tests: the built sushi-server on a free loopback port with a temporary
// SQLite store, started for one test suite and stopped with it. SUSHI_TEST_BACKEND=<address> points
// the tests at a backend that is already running instead.
#include <string>

#include <sys/types.h>

#include "game/contest/backend_client.h"

class BackendServer {
 public:
  BackendServer();
  ~BackendServer();
  BackendServer(const BackendServer&) = delete;
  BackendServer& operator=(const BackendServer&) = delete;

  bool Started() const { return !m_address.empty(); }
  // Base address of the REST API, e.g. "http://127.0.0.1:40123/1".
  const std::string& Address() const { return m_address; }
  const std::string& Failure() const { return m_failure; }
  // Master-key request for setting up fixtures the game cannot write (gift codes, counters).
  // Returns the HTTP status; the body lands in `response` when given.
  long Operator(const std::string& method, const std::string& path, const std::string& body,
                std::string* response = nullptr) const;

  // Settings of a game client talking to this backend.
  BackendSettings ClientSettings(bool is_debug_build = false) const;

  static std::string ApplicationId();
  static std::string RestApiKey();
  static std::string MasterKey();

 private:
  std::string m_address;
  std::string m_failure;
  std::string m_directory;
  pid_t m_pid = -1;
};
