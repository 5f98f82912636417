// An asynchronous keep-alive HTTP/1.1 server on a pool of threads. The handler may answer from
// any thread, at any later time, by calling the responder exactly once.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "server/http/http_types.h"

namespace server {

using HttpResponder = std::function<void(HttpResponse)>;
using HttpHandler = std::function<void(HttpRequest&&, HttpResponder)>;

struct HttpServerOptions {
  std::string address = "127.0.0.1";
  uint16_t port = 0;            // 0 picks a free port
  int threads = 4;
  std::size_t bodyLimit = 64 * 1024;
  int idleTimeoutSeconds = 60;
};

class HttpServer {
 public:
  HttpServer(HttpServerOptions options, HttpHandler handler);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Binds and starts the threads; false (with a message in error) when the address cannot be bound.
  bool Start(std::string* error);
  // The bound port (after Start).
  uint16_t Port() const;
  // Stops accepting, closes connections and joins the threads.
  void Stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace server
