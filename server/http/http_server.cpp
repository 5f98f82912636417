// The only translation unit that sees Beast: sessions read one request at a time, hand it to the
// handler and write its answer when the responder is called, then read the next (keep-alive).
#include "server/http/http_server.h"

#include <algorithm>
#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cctype>
#include <chrono>
#include <optional>
#include <thread>
#include <vector>

namespace server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

// The pending read, write or responder holds a shared_ptr to the session, which keeps it alive
// until none of them is left. One request is handled at a time, so the parser, buffer and response
// can be plain members that outlive the asynchronous calls using them.
class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket socket, const HttpServerOptions& options, const HttpHandler& handler)
      : stream_(std::move(socket)), options_(options), handler_(handler) {
    beast::error_code ec;
    auto endpoint = stream_.socket().remote_endpoint(ec);
    if (!ec) remoteAddress_ = endpoint.address().to_string();
    stream_.socket().set_option(tcp::no_delay(true), ec);
  }

  void Start() { ReadNext(); }

 private:
  void ReadNext() {
    // A Beast parser handles a single message, so each request gets a new one. buffer_ is kept,
    // because it may already hold the start of the next request.
    parser_.emplace();
    parser_->body_limit(options_.bodyLimit);
    parser_->header_limit(16 * 1024);
    stream_.expires_after(std::chrono::seconds(options_.idleTimeoutSeconds));
    http::async_read(stream_, buffer_, *parser_,
                     [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnRead(ec); });
  }

  void OnRead(beast::error_code ec) {
    // The rest of the oversized body is still unread, so this connection cannot carry another
    // request and closes after the answer.
    if (ec == http::error::body_limit) {
      keepAlive_ = false;
      Write({413, R"({"code":116,"error":"request body too large"})"});
      return;
    }
    // The peer has left, the deadline has passed or the read was cancelled, so the session ends
    // without an answer.
    if (ec == http::error::end_of_stream || ec == beast::error::timeout || ec == asio::error::operation_aborted ||
        ec == asio::error::connection_reset || ec == asio::error::eof) {
      Close();
      return;
    }
    if (ec) {
      keepAlive_ = false;
      Write({400, R"({"code":107,"error":"malformed HTTP request"})"});
      return;
    }
    // message refers into parser_, so everything needed is copied or moved out before
    // parser_.reset() below.
    auto& message = parser_->get();
    keepAlive_ = message.keep_alive();
    version_ = message.version();
    HttpRequest request;
    request.method = std::string(message.method_string());
    request.target = std::string(message.target());
    request.headers.reserve(8);
    for (const auto& field : message) {
      // HttpRequest::Header compares names exactly, so they must be in lower case here.
      std::string name(field.name_string());
      std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
      request.headers.emplace_back(std::move(name), std::string(field.value()));
    }
    request.body = std::move(message.body());
    request.remoteAddress = remoteAddress_;
    parser_.reset();
    // An answer given at once, on this thread, is written without another trip through the queue.
    handlerThread_ = std::this_thread::get_id();
    // A responder called on this thread while the handler is still running leaves its answer in
    // immediate_. Called from another thread, it posts to the session's strand, where Write cannot
    // start before OnRead has returned.
    handler_(std::move(request), [self = shared_from_this()](HttpResponse response) {
      if (self->handlerThread_.load() == std::this_thread::get_id()) {
        self->immediate_ = std::move(response);
        return;
      }
      auto executor = self->stream_.get_executor();
      asio::post(executor, [self = std::move(self), response = std::move(response)]() mutable {
        self->Write(std::move(response));
      });
    });
    // The same pool thread may call the responder later, after this function has returned. With
    // the id cleared that call is posted; otherwise its answer would sit in immediate_ with nobody
    // to write it.
    handlerThread_ = std::thread::id();
    if (immediate_) {
      HttpResponse response = std::move(*immediate_);
      immediate_.reset();
      Write(std::move(response));
    }
  }

  void Write(HttpResponse response) {
    response_ = {};
    response_.version(version_);
    response_.result(static_cast<http::status>(response.status));
    response_.set(http::field::content_type, response.contentType);
    response_.keep_alive(keepAlive_);
    response_.body() = std::move(response.body);
    // Sets Content-Length from the body, so it must come after the body is assigned.
    response_.prepare_payload();
    stream_.expires_after(std::chrono::seconds(options_.idleTimeoutSeconds));
    http::async_write(stream_, response_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec || !self->keepAlive_) {
        self->Close();
        return;
      }
      self->ReadNext();
    });
  }

  void Close() {
    beast::error_code ec;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ec);
    stream_.socket().close(ec);
  }

  beast::tcp_stream stream_;
  const HttpServerOptions& options_;
  const HttpHandler& handler_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  http::response<http::string_body> response_;
  std::string remoteAddress_;
  std::atomic<std::thread::id> handlerThread_{};
  std::optional<HttpResponse> immediate_;
  bool keepAlive_ = true;
  unsigned version_ = 11;
};

}  // namespace

// options and handler are declared before io and so are destroyed after it. Sessions held by
// callbacks still queued in io keep references to both.
struct HttpServer::Impl {
  HttpServerOptions options;
  HttpHandler handler;
  asio::io_context io;
  std::optional<tcp::acceptor> acceptor;
  std::vector<std::thread> threads;
  uint16_t port = 0;

  // Each connection gets its own strand, so the callbacks of one session do not overlap although
  // several threads run io. The callback starts the next accept itself, and a failed accept does
  // not end the chain unless it was cancelled.
  void Accept() {
    acceptor->async_accept(asio::make_strand(io), [this](beast::error_code ec, tcp::socket socket) {
      if (ec == asio::error::operation_aborted) return;
      if (!ec) std::make_shared<Session>(std::move(socket), options, handler)->Start();
      if (acceptor && acceptor->is_open()) Accept();
    });
  }
};

HttpServer::HttpServer(HttpServerOptions options, HttpHandler handler) : impl_(std::make_unique<Impl>()) {
  impl_->options = std::move(options);
  impl_->handler = std::move(handler);
}

HttpServer::~HttpServer() { Stop(); }

bool HttpServer::Start(std::string* error) {
  beast::error_code ec;
  auto address = asio::ip::make_address(impl_->options.address, ec);
  if (ec) {
    if (error) *error = "bad listen address " + impl_->options.address;
    return false;
  }
  tcp::endpoint endpoint(address, impl_->options.port);
  impl_->acceptor.emplace(impl_->io);
  impl_->acceptor->open(endpoint.protocol(), ec);
  // Once a step fails, ec stays set and the later steps are skipped, so the message names the
  // first failure.
  if (!ec) impl_->acceptor->set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) impl_->acceptor->bind(endpoint, ec);
  if (!ec) impl_->acceptor->listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    if (error) *error = "cannot listen on " + impl_->options.address + ":" + std::to_string(impl_->options.port) +
                        ": " + ec.message();
    impl_->acceptor.reset();
    return false;
  }
  // With port 0 the system picks the port, so the real one is read back from the socket.
  impl_->port = impl_->acceptor->local_endpoint().port();
  // The first accept is queued before the threads start, because run() returns at once when io has
  // no work.
  impl_->Accept();
  int count = std::max(1, impl_->options.threads);
  for (int i = 0; i < count; ++i) impl_->threads.emplace_back([this] { impl_->io.run(); });
  return true;
}

uint16_t HttpServer::Port() const { return impl_->port; }

void HttpServer::Stop() {
  // A second call, such as the destructor's after an explicit Stop, ends here. Stop must not run
  // on one of the pool's own threads, since a thread cannot join itself.
  if (impl_->threads.empty()) return;
  asio::post(impl_->io, [this] {
    beast::error_code ec;
    if (impl_->acceptor) impl_->acceptor->close(ec);
  });
  impl_->io.stop();
  for (auto& thread : impl_->threads) thread.join();
  impl_->threads.clear();
}

}  // namespace server
