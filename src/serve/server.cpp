#include "serve/server.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "serve/browser.h"
#include "serve/handler.h"
#include "serve/random.h"

namespace qvd::serve {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

// The time to receive a whole request (an idle kept-alive connection gets
// as long) and to send an answer.
constexpr auto ReceiveTime = std::chrono::seconds(10);
constexpr auto SendTime = std::chrono::seconds(30);
// Connections open at once; one more is closed as soon as it is accepted.
constexpr std::size_t MostConnections = 256;
// The token: 128 random bits.
constexpr std::size_t TokenBytes = 16;

std::string AddressText(const asio::ip::address& address) {
  return address.is_v6() ? "[" + address.to_string() + "]" : address.to_string();
}

bool ParseAddress(const std::string& text, asio::ip::address* address) {
  std::string bare = text;
  if (bare.size() > 2 && bare.front() == '[' && bare.back() == ']')
    bare = bare.substr(1, bare.size() - 2);
  boost::system::error_code error;
  *address = asio::ip::make_address(bare, error);
  return !error;
}

struct Server;

// One client's connection: its requests one after the other, each read
// with a deadline, admitted, answered.
class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(Server& server, tcp::socket socket);
  ~Connection();
  void Start();

 private:
  // Does what step says: close, send its answer, or read the body.
  void Take(Step step);
  void Close();

  Server& Owner;
  beast::tcp_stream Stream;
  beast::flat_buffer Buffer;
  std::optional<RequestParser> Parser;
  Response Reply;
};

struct Server {
  explicit Server(const ServeOptions& options)
      : Options(options), Acceptor(Io), Signals(Io, SIGINT, SIGTERM), State(options) {}

  void Accept() {
    Acceptor.async_accept([this](beast::error_code error, tcp::socket socket) {
      if (error == asio::error::operation_aborted || !Acceptor.is_open()) return;
      if (!error) {
        if (Open < MostConnections) std::make_shared<Connection>(*this, std::move(socket))->Start();
        // else: the socket closes as it goes out of scope
      }
      Accept();
    });
  }

  const ServeOptions& Options;
  asio::io_context Io{1};
  tcp::acceptor Acceptor;
  asio::signal_set Signals;
  ServerState State;
  std::size_t Open = 0;  // connections
};

Connection::Connection(Server& server, tcp::socket socket)
    : Owner(server), Stream(std::move(socket)) {
  ++Owner.Open;
}

Connection::~Connection() { --Owner.Open; }

void Connection::Start() {
  Parser.emplace();
  PrepareParser(*Parser);
  Stream.expires_after(ReceiveTime);
  http::async_read_header(Stream, Buffer, *Parser,
                          [self = shared_from_this()](beast::error_code error, std::size_t) {
                            self->Take(AfterHeader(error, *self->Parser, self->Owner.State));
                          });
}

void Connection::Take(Step step) {
  if (step.What == Step::Close) return Close();
  if (step.What == Step::ReadBody) {
    Parser->body_limit(step.Limit);
    http::async_read(Stream, Buffer, *Parser,
                     [self = shared_from_this()](beast::error_code error, std::size_t) {
                       self->Take(AfterBody(error, *self->Parser, self->Owner.State));
                     });
    return;
  }
  const bool keep = step.Reply.Keep;
  FillResponse(std::move(step.Reply), &Reply);
  Stream.expires_after(SendTime);
  http::async_write(Stream, Reply,
                    [self = shared_from_this(), keep](beast::error_code error, std::size_t) {
                      if (error || !keep) return self->Close();
                      self->Start();
                    });
}

void Connection::Close() {
  beast::error_code ignored;
  Stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
  Stream.close();
}

}  // namespace

bool IsLoopbackAddress(const std::string& text) {
  asio::ip::address address;
  return ParseAddress(text, &address) && address.is_loopback();
}

int Serve(const ServeOptions& options) {
  Server server(options);
  asio::ip::address address;
  if (!ParseAddress(options.Bind, &address)) {
    std::fprintf(stderr, "62811cli: \"%s\" is not an address to listen on\n", options.Bind.c_str());
    return 3;
  }
  if (!RandomHex(TokenBytes, &server.State.Token)) {
    std::fprintf(stderr, "62811cli: the system gave no random numbers for the token\n");
    return 3;
  }
  boost::system::error_code error;
  const tcp::endpoint endpoint(address, options.Port);
  server.Acceptor.open(endpoint.protocol(), error);
#ifdef _WIN32
  // Windows would let another socket bind a port marked SO_REUSEADDR too:
  // the port is this server's alone.
  using ExclusiveAddress = asio::detail::socket_option::boolean<SOL_SOCKET, SO_EXCLUSIVEADDRUSE>;
  if (!error) server.Acceptor.set_option(ExclusiveAddress(true), error);
#else
  if (!error) server.Acceptor.set_option(asio::socket_base::reuse_address(true), error);
#endif
  if (!error) server.Acceptor.bind(endpoint, error);
  if (!error) server.Acceptor.listen(asio::socket_base::max_listen_connections, error);
  if (error) {
    std::fprintf(stderr, "62811cli: cannot listen on %s port %u: %s\n",
                 AddressText(address).c_str(), options.Port, error.message().c_str());
    return 3;
  }
  const unsigned port = server.Acceptor.local_endpoint().port();
  server.State.BoundHost = HostPart(AddressText(address));
  server.State.CookieName = "qvd_token_" + std::to_string(port);
  const std::string url = "http://" + AddressText(address) + ":" + std::to_string(port) +
                          "/?token=" + server.State.Token;
  std::printf("62811cli: serving %s (Ctrl+C stops)\n", url.c_str());
  std::fflush(stdout);

  std::string redirect;
  if (options.OpenBrowser && HasDesktop()) {
    std::string reason;
    if (!WriteRedirectFile(url, &redirect, &reason))
      std::fprintf(stderr, "62811cli: no page for the browser could be written: %s\n",
                   reason.c_str());
    else if (!OpenInBrowser(redirect))
      std::fprintf(stderr, "62811cli: the browser could not be started; open the address above\n");
  }

  // A signal is taken between two handlers: a request being answered (a
  // save among them) is finished before the server stops.
  server.Signals.async_wait([&server](beast::error_code, int) {
    beast::error_code ignored;
    server.Acceptor.close(ignored);
    server.Io.stop();
  });
  server.Accept();
  server.Io.run();
  if (!redirect.empty()) std::remove(redirect.c_str());
  return 0;
}

}  // namespace qvd::serve
