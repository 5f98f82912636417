/*
 * Writes HTTP requests to a blocking IPv4 socket and parses the replies by hand. Send and SendRaw
 * open the socket on demand, pass the bytes to WriteAll and leave the reply to ReadResponse. Bytes
 * received beyond the current reply stay in pending_ for the next one, so socket and buffer must
 * be reset together, which Close does. The calls share both without a lock, so one client serves
 * one thread at a time.
 */
#include "server/http/http_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace server {

HttpClient::HttpClient(std::string host, uint16_t port) : host_(std::move(host)), port_(port) {}

HttpClient::~HttpClient() { Close(); }

void HttpClient::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  pending_.clear();
}

bool HttpClient::Connect() {
  Close();
  fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd_ < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port_);
  if (::inet_pton(AF_INET, host_.c_str(), &address.sin_addr) != 1 ||
      ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    Close();
    return false;
  }
  int one = 1;
  ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return true;
}

bool HttpClient::WriteAll(const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error return, where SIGPIPE could
    // otherwise end the process. send may take just part of the bytes, hence the offset.
    ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

// The status stays 0 until the whole body has arrived, which is how Send tells a broken connection
// from an answer.
HttpResponse HttpClient::ReadResponse() {
  HttpResponse response;
  response.status = 0;
  char chunk[16384];
  auto fill = [&]() {
    ssize_t n;
    do {
      n = ::recv(fd_, chunk, sizeof chunk, 0);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) return false;
    pending_.append(chunk, static_cast<std::size_t>(n));
    return true;
  };
  std::size_t headerEnd;
  while ((headerEnd = pending_.find("\r\n\r\n")) == std::string::npos) {
    if (!fill()) {
      response.body = "connection closed";
      return response;
    }
  }
  std::string head = pending_.substr(0, headerEnd);
  int status = 0;
  // Starred fields are read but not counted, so "HTTP/1.1 200 OK" gives 1 and sets status to 200.
  if (std::sscanf(head.c_str(), "HTTP/%*d.%*d %d", &status) != 1) {
    response.body = "bad status line";
    return response;
  }
  std::size_t length = 0;
  bool closeAfter = false;
  std::size_t lineStart = head.find("\r\n");
  while (lineStart != std::string::npos && lineStart < head.size()) {
    std::size_t lineEnd = head.find("\r\n", lineStart + 2);
    std::string line = head.substr(lineStart + 2, lineEnd == std::string::npos ? std::string::npos : lineEnd - lineStart - 2);
    if (strncasecmp(line.c_str(), "content-length:", 15) == 0) length = std::strtoul(line.c_str() + 15, nullptr, 10);
    if (strncasecmp(line.c_str(), "connection:", 11) == 0 && line.find("close") != std::string::npos) closeAfter = true;
    if (strncasecmp(line.c_str(), "content-type:", 13) == 0) {
      std::size_t start = line.find_first_not_of(' ', 13);
      response.contentType = start == std::string::npos ? "" : line.substr(start);
    }
    lineStart = lineEnd;
  }
  std::size_t bodyStart = headerEnd + 4;
  // With the blank line found at 120 and a Content-Length of 30, the body starts at 124 and
  // reading goes on until pending_ holds 154 bytes. Without a Content-Length the body comes back
  // empty.
  while (pending_.size() < bodyStart + length) {
    if (!fill()) {
      response.body = "connection closed";
      return response;
    }
  }
  response.status = status;
  response.body = pending_.substr(bodyStart, length);
  pending_.erase(0, bodyStart + length);
  if (closeAfter) Close();
  return response;
}

HttpResponse HttpClient::SendRaw(const std::string& bytes) {
  if (fd_ < 0 && !Connect()) return {0, "cannot connect", ""};
  if (!WriteAll(bytes)) return {0, "write failed", ""};
  return ReadResponse();
}

HttpResponse HttpClient::Send(const std::string& method, const std::string& target, const std::string& body,
                              const std::vector<std::pair<std::string, std::string>>& headers) {
  std::string bytes = method + " " + target + " HTTP/1.1\r\nHost: " + host_ + "\r\n";
  for (const auto& [name, value] : headers) bytes += name + ": " + value + "\r\n";
  if (!body.empty() || method == "POST" || method == "PUT") {
    bytes += "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
  }
  bytes += "\r\n";
  bytes += body;
  for (int attempt = 0; attempt < 2; ++attempt) {
    // A connection opened in this pass is fresh and its failure is final; a second pass happens
    // after a reused connection failed.
    bool fresh = fd_ < 0;
    if (fresh && !Connect()) return {0, "cannot connect", ""};
    if (WriteAll(bytes)) {
      HttpResponse response = ReadResponse();
      if (response.status != 0 || fresh) return response;
    } else if (fresh) {
      return {0, "write failed", ""};
    }
    Close();  // a stale keep-alive connection: try once more on a new one
  }
  return {0, "connection failed", ""};
}

std::string UrlEncode(const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      // A slash is 0x2F: the high half gives 2, the low half 15, so the output is %2F.
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

}  // namespace server
