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

#include "serve/api.h"
#include "serve/browser.h"
#include "serve/page_assets.h"
#include "serve/random.h"

namespace qvd::serve {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

// What one request may take: its header, a JSON body, and the time to
// receive the whole of it (an idle kept-alive connection gets as long).
constexpr std::size_t HeaderLimit = 16 * 1024;
constexpr std::size_t BodyLimit = 64 * 1024;
// A text configuration sent whole: at most 1 MiB of text, which JSON may
// escape to twice its size.
constexpr std::size_t ConfigBodyLimit = 2 * 1024 * 1024 + 64 * 1024;
constexpr auto ReceiveTime = std::chrono::seconds(10);
constexpr auto SendTime = std::chrono::seconds(30);
// Connections open at once; one more is closed as soon as it is accepted.
constexpr std::size_t MostConnections = 256;
// The token: 128 random bits.
constexpr std::size_t TokenBytes = 16;

std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

std::string Trim(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Equal texts, in a time that depends on their lengths only.
bool SameSecret(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < a.size(); ++i) difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  return difference == 0;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A query's component with its %XX and + decoded; false when malformed.
bool DecodeComponent(const std::string& text, std::string* out) {
  out->clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      *out += ' ';
    } else if (text[i] == '%') {
      if (i + 2 >= text.size()) return false;
      const int high = HexValue(text[i + 1]);
      const int low = HexValue(text[i + 2]);
      if (high < 0 || low < 0) return false;
      *out += static_cast<char>(high * 16 + low);
      i += 2;
    } else {
      *out += text[i];
    }
  }
  return true;
}

// The parameters of a query ("a=1&b=2"); false when one is malformed.
bool ParseQuery(const std::string& query, std::map<std::string, std::string>* parameters) {
  std::size_t start = 0;
  while (start < query.size()) {
    std::size_t end = query.find('&', start);
    if (end == std::string::npos) end = query.size();
    const std::string pair = query.substr(start, end - start);
    if (!pair.empty()) {
      const std::size_t equals = pair.find('=');
      std::string name, value;
      if (!DecodeComponent(pair.substr(0, equals), &name) ||
          !DecodeComponent(equals == std::string::npos ? "" : pair.substr(equals + 1), &value))
        return false;
      (*parameters)[name] = value;
    }
    start = end + 1;
  }
  return true;
}

// The host part of a Host header (its port left off), lower case; IPv6 in
// brackets as it is written there.
std::string HostPart(const std::string& host) {
  const std::string text = Lower(Trim(host));
  if (!text.empty() && text[0] == '[') {
    const std::size_t close = text.find(']');
    return close == std::string::npos ? text : text.substr(0, close + 1);
  }
  return text.substr(0, text.find(':'));
}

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
  void OnHeader(beast::error_code error);
  void OnBody(beast::error_code error);
  void Answer();
  // Sends answer; the connection ends after it unless keep.
  void Send(unsigned status, const std::string& contentType, std::string body, bool keep,
            const std::string& fileName = "", const std::string& location = "",
            const std::string& cookie = "");
  void Refuse(unsigned status, const std::string& reason) {
    const ApiAnswer answer = ErrorAnswer(status, reason);
    Send(status, answer.ContentType, answer.Body, false);
  }
  // The refusal of the request's header, if any (set in *status, *reason).
  bool Admitted(unsigned* status, std::string* reason, std::string* redirectCookie);
  void Close();

  Server& Owner;
  beast::tcp_stream Stream;
  beast::flat_buffer Buffer;
  std::optional<http::request_parser<http::string_body>> Parser;
  http::response<http::string_body> Response;
};

struct Server {
  explicit Server(const ServeOptions& options)
      : Options(options), Acceptor(Io), Signals(Io, SIGINT, SIGTERM), Calls(options) {}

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
  Api Calls;
  std::string Token;
  std::string CookieName;
  std::string BoundHost;  // as a Host header names the bound address
  std::size_t Open = 0;   // connections
};

Connection::Connection(Server& server, tcp::socket socket)
    : Owner(server), Stream(std::move(socket)) {
  ++Owner.Open;
}

Connection::~Connection() { --Owner.Open; }

void Connection::Start() {
  Parser.emplace();
  Parser->header_limit(HeaderLimit);
  // The largest body any path takes; each path's own limit is set once its
  // header is read.
  Parser->body_limit(ConfigBodyLimit);
  Stream.expires_after(ReceiveTime);
  http::async_read_header(
      Stream, Buffer, *Parser,
      [self = shared_from_this()](beast::error_code error, std::size_t) { self->OnHeader(error); });
}

void Connection::Close() {
  beast::error_code ignored;
  Stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
  Stream.close();
}

// The body a request may carry: a text configuration's path takes more.
std::size_t BodyLimitOf(const std::string& target) {
  return target.substr(0, target.find('?')) == "/api/config-text" ? ConfigBodyLimit : BodyLimit;
}

const char* BodyLimitText(std::size_t limit) {
  return limit == BodyLimit ? "the body is larger than 64 KiB" : "the body is larger than 2 MiB";
}

void Connection::OnHeader(beast::error_code error) {
  if (error == http::error::body_limit) return Refuse(413, BodyLimitText(ConfigBodyLimit));
  if (error == http::error::header_limit)
    return Refuse(431, "the request's header is larger than 16 KiB");
  if (error == http::error::end_of_stream || error == beast::error::timeout ||
      error == asio::error::operation_aborted || error == asio::error::connection_reset ||
      error == asio::error::eof)
    return Close();
  if (error) return Refuse(400, "the request is not HTTP as this server reads it");

  unsigned status = 0;
  std::string reason, cookie;
  if (!Admitted(&status, &reason, &cookie)) return Refuse(status, reason);
  if (!cookie.empty()) return Send(303, "text/plain", "", true, "", "/", cookie);
  if (Parser->get().method() != http::verb::post) return Answer();
  // Refused from its length, without reading it.
  const std::size_t limit = BodyLimitOf(std::string(Parser->get().target()));
  if (Parser->content_length() && *Parser->content_length() > limit)
    return Refuse(413, BodyLimitText(limit));
  Parser->body_limit(limit);
  http::async_read(
      Stream, Buffer, *Parser,
      [self = shared_from_this()](beast::error_code error, std::size_t) { self->OnBody(error); });
}

void Connection::OnBody(beast::error_code error) {
  if (error == http::error::body_limit)
    return Refuse(413, BodyLimitText(BodyLimitOf(std::string(Parser->get().target()))));
  if (error == beast::error::timeout || error == asio::error::operation_aborted) return Close();
  if (error) return Refuse(400, "the request's body could not be read");
  Answer();
}

bool Connection::Admitted(unsigned* status, std::string* reason, std::string* redirectCookie) {
  const auto& request = Parser->get();
  const auto fail = [&](unsigned code, const char* text) {
    *status = code;
    *reason = text;
    return false;
  };
  // The Host a browser sends names the site it means: a name that some
  // name server points at this machine is refused.
  const auto host = request.find(http::field::host);
  if (host == request.end()) return fail(400, "the request has no Host header");
  const std::string hostText(host->value());
  const std::string name = HostPart(hostText);
  if (name != "127.0.0.1" && name != "[::1]" && name != "localhost" && name != Owner.BoundHost)
    return fail(403, "the Host header does not name this server");
  if (request.method() != http::verb::get && request.method() != http::verb::post)
    return fail(405, "this server takes GET and POST only");

  const std::string target(request.target());
  const std::size_t mark = target.find('?');
  std::map<std::string, std::string> query;
  if (mark != std::string::npos && !ParseQuery(target.substr(mark + 1), &query))
    return fail(400, "the request's query is malformed");
  const auto token = query.find("token");
  if (token != query.end()) {
    if (request.method() != http::verb::get || !SameSecret(token->second, Owner.Token))
      return fail(403, "the token is wrong");
    // The token leaves the address bar: a cookie carries it from now on.
    *redirectCookie = Owner.CookieName + "=" + Owner.Token + "; Path=/; HttpOnly; SameSite=Strict";
    return true;
  }
  std::string given;
  bool hasCookie = false;
  for (const auto& field : request) {
    if (field.name() != http::field::cookie) continue;
    const std::string cookies(field.value());
    std::size_t start = 0;
    while (start < cookies.size()) {
      std::size_t end = cookies.find(';', start);
      if (end == std::string::npos) end = cookies.size();
      const std::string pair = Trim(cookies.substr(start, end - start));
      if (pair.compare(0, Owner.CookieName.size() + 1, Owner.CookieName + "=") == 0) {
        given = pair.substr(Owner.CookieName.size() + 1);
        hasCookie = true;
      }
      start = end + 1;
    }
  }
  if (!hasCookie) return fail(401, "this server takes the token that its start line printed");
  if (!SameSecret(given, Owner.Token)) return fail(403, "the token is wrong");

  if (request.method() == http::verb::post) {
    // Only the served page itself changes anything.
    const auto origin = request.find(http::field::origin);
    if (origin == request.end()) return fail(403, "a POST must carry the page's Origin");
    if (Lower(std::string(origin->value())) != "http://" + Lower(Trim(hostText)))
      return fail(403, "the request's Origin is not this server's page");
    const auto type = request.find(http::field::content_type);
    const std::string mediaType =
        type == request.end()
            ? ""
            : Lower(
                  Trim(std::string(type->value()).substr(0, std::string(type->value()).find(';'))));
    if (mediaType != "application/json") return fail(400, "a POST takes a JSON body only");
  }
  return true;
}

void Connection::Answer() {
  const auto& request = Parser->get();
  const bool keep = request.keep_alive();
  const std::string target(request.target());
  const std::size_t mark = target.find('?');
  const std::string path = target.substr(0, mark);
  std::map<std::string, std::string> query;
  if (mark != std::string::npos) ParseQuery(target.substr(mark + 1), &query);

  for (std::size_t i = 0; i < PageAssetCount; ++i) {
    if (path != PageAssets[i].Path) continue;
    if (request.method() != http::verb::get) return Refuse(405, "the page is read with GET");
    return Send(200, PageAssets[i].MediaType, std::string(PageAssets[i].Bytes, PageAssets[i].Size),
                keep);
  }
  if (path.compare(0, 5, "/api/") != 0) return Refuse(404, "there is nothing at " + path);
  ApiAnswer answer;
  if (request.method() == http::verb::get) {
    answer = Owner.Calls.Get(path, query);
  } else {
    const Json body = Json::parse(request.body(), nullptr, false);
    if (body.is_discarded() || !body.is_object())
      return Refuse(400, "the body is not a JSON object");
    answer = Owner.Calls.Post(path, body);
  }
  Send(answer.Status, answer.ContentType, std::move(answer.Body), keep, answer.FileName);
}

void Connection::Send(unsigned status, const std::string& contentType, std::string body, bool keep,
                      const std::string& fileName, const std::string& location,
                      const std::string& cookie) {
  Response = {};
  Response.version(11);
  Response.result(status);
  Response.set(http::field::content_type, contentType);
  Response.set("Content-Security-Policy", "default-src 'self'");
  Response.set(http::field::cache_control, "no-store");
  Response.set("X-Content-Type-Options", "nosniff");
  Response.set("Referrer-Policy", "no-referrer");
  if (!fileName.empty())
    Response.set(http::field::content_disposition, "attachment; filename=\"" + fileName + "\"");
  if (!location.empty()) Response.set(http::field::location, location);
  if (!cookie.empty()) Response.set(http::field::set_cookie, cookie);
  Response.body() = std::move(body);
  Response.keep_alive(keep);
  Response.prepare_payload();
  Stream.expires_after(SendTime);
  http::async_write(Stream, Response,
                    [self = shared_from_this(), keep](beast::error_code error, std::size_t) {
                      if (error || !keep) return self->Close();
                      self->Start();
                    });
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
  if (!RandomHex(TokenBytes, &server.Token)) {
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
  server.BoundHost = Lower(AddressText(address));
  server.CookieName = "qvd_token_" + std::to_string(port);
  const std::string url =
      "http://" + AddressText(address) + ":" + std::to_string(port) + "/?token=" + server.Token;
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
