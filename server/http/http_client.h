// A small blocking HTTP/1.1 client over one keep-alive connection, for the operators' tool, the
// tests and the load benchmark. Reconnects once when the server has closed an idle connection.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "server/http/http_types.h"

namespace server {

class HttpClient {
 public:
  HttpClient(std::string host, uint16_t port);
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Sends one request; status 0 with the reason in body when the connection failed.
  HttpResponse Send(const std::string& method, const std::string& target, const std::string& body = "",
                    const std::vector<std::pair<std::string, std::string>>& headers = {});
  // Sends raw bytes and reads one response (for malformed-request tests).
  HttpResponse SendRaw(const std::string& bytes);
  void Close();

 private:
  bool Connect();
  bool WriteAll(const std::string& bytes);
  HttpResponse ReadResponse();

  std::string host_;
  uint16_t port_;
  int fd_ = -1;
  std::string pending_;
};

// Percent-encodes a query parameter value.
std::string UrlEncode(const std::string& text);

}  // namespace server
