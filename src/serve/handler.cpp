/*
 * Takes one HTTP request from its parsed header to a finished answer, without touching a socket.
 * PrepareParser sets the limits, the caller reads the header, and AfterHeader checks it through
 * Admitted, then closes, refuses, redirects, answers or asks for the body. After a body has been
 * read, AfterBody carries on, and both paths meet in Handle, which wraps Route: page files first,
 * then the API held in ServerState. AnswerReceived runs the same steps over bytes in memory, so it
 * shows the order of calls a caller must keep.
 */
#include "serve/handler.h"

#include <boost/asio/buffer.hpp>
#include <boost/asio/error.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/read.hpp>

#include <exception>
#include <map>
#include <optional>

#include "serve/page_assets.h"

namespace qvd::serve {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

// Changes ASCII letters only and ignores the locale, so other bytes pass through unaltered. The
// text is taken by value, so the caller's copy stays as it was.
std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// Strips spaces and tabs at both ends: " a b\t" gives "a b". A text of blanks only returns early,
// since the length below would otherwise be computed from a missing position.
std::string Trim(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Equal texts, in a time that depends on their lengths only.
bool SameSecret(const std::string& a, const std::string& b) {
  // The lengths must agree before the loop, which indexes both texts by a's size.
  if (a.size() != b.size()) return false;
  unsigned char difference = 0;
  // Differing bits are gathered over the whole text instead of stopping at the first difference,
  // which would let the time tell how many leading characters were right.
  for (std::size_t i = 0; i < a.size(); ++i) difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  return difference == 0;
}

// The digit's value, 0 to 15, or -1 for any other character; DecodeComponent tests for the
// negative value before it combines two digits.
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
      // Both digits must be there: in "%41" the last index read is 2 and the size is 3, so it
      // decodes to "A", while "%4" is refused.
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
    // Empty pairs are skipped, so "a=1&&b=2" and a trailing "&" are accepted.
    if (!pair.empty()) {
      const std::size_t equals = pair.find('=');
      std::string name, value;
      // Splitting comes before decoding, so an encoded "%26" or "%3D" stays part of a name or
      // value. A pair without "=" is a name with an empty value; a repeated name keeps its last
      // value.
      if (!DecodeComponent(pair.substr(0, equals), &name) ||
          !DecodeComponent(equals == std::string::npos ? "" : pair.substr(equals + 1), &value))
        return false;
      (*parameters)[name] = value;
    }
    start = end + 1;
  }
  return true;
}

// Location and Cookie stay empty, because only the redirect in AfterHeader fills them.
Answer FromApi(ApiAnswer answer, bool keep) {
  Answer out;
  out.Status = answer.Status;
  out.ContentType = std::move(answer.ContentType);
  out.Body = std::move(answer.Body);
  out.FileName = std::move(answer.FileName);
  out.Keep = keep;
  return out;
}

// A refusal: a JSON document with the one-line reason; the connection ends.
Step Refuse(unsigned status, const std::string& reason) {
  // Keep is false because a refusal may leave the request's body unread, and on an open connection
  // those bytes would be taken for the next request.
  return {Step::Send, FromApi(ErrorAnswer(status, reason), false), 0};
}

// The body a request may carry: a text configuration's path takes more.
std::size_t BodyLimitOf(const std::string& target) {
  // The query is cut off first, so "/api/config-text?x=1" still gets the larger limit.
  return target.substr(0, target.find('?')) == "/api/config-text" ? ConfigBodyLimit : BodyLimit;
}

const char* BodyLimitText(std::size_t limit) {
  return limit == BodyLimit ? "the body is larger than 64 KiB" : "the body is larger than 2 MiB";
}

// The refusal of the request's header, if any (set in *status, *reason);
// *redirectCookie set for the first visit, which carries the token.
bool Admitted(const Request& request, const ServerState& state, unsigned* status,
              std::string* reason, std::string* redirectCookie) {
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
  // The name arrives lower-cased and without its port, so BoundHost must be held in that same form
  // to match.
  if (name != "127.0.0.1" && name != "[::1]" && name != "localhost" && name != state.BoundHost)
    return fail(403, "the Host header does not name this server");
  if (request.method() != http::verb::get && request.method() != http::verb::post)
    return fail(405, "this server takes GET and POST only");

  const std::string target(request.target());
  const std::size_t mark = target.find('?');
  std::map<std::string, std::string> query;
  // Route parses this query again and ignores the result, which it may do because a malformed one
  // has already been refused here.
  if (mark != std::string::npos && !ParseQuery(target.substr(mark + 1), &query))
    return fail(400, "the request's query is malformed");
  const auto token = query.find("token");
  // A token in the query decides alone: a wrong one is refused even if the request also has a good
  // cookie, and a right one skips the checks below, since AfterHeader then only redirects.
  if (token != query.end()) {
    if (request.method() != http::verb::get || !SameSecret(token->second, state.Token))
      return fail(403, "the token is wrong");
    // The token leaves the address bar: a cookie carries it from now on.
    *redirectCookie = state.CookieName + "=" + state.Token + "; Path=/; HttpOnly; SameSite=Strict";
    return true;
  }
  std::string given;
  bool hasCookie = false;
  // All Cookie fields are searched, each split at ";". If the name occurs more than once, the last
  // value counts.
  for (const auto& field : request) {
    if (field.name() != http::field::cookie) continue;
    const std::string cookies(field.value());
    std::size_t start = 0;
    while (start < cookies.size()) {
      std::size_t end = cookies.find(';', start);
      if (end == std::string::npos) end = cookies.size();
      const std::string pair = Trim(cookies.substr(start, end - start));
      // The "=" is part of the comparison, so a cookie whose name merely starts with CookieName
      // does not match.
      if (pair.compare(0, state.CookieName.size() + 1, state.CookieName + "=") == 0) {
        given = pair.substr(state.CookieName.size() + 1);
        hasCookie = true;
      }
      start = end + 1;
    }
  }
  // No cookie at all is a 401, a cookie with the wrong value a 403.
  if (!hasCookie) return fail(401, "this server takes the token that its start line printed");
  if (!SameSecret(given, state.Token)) return fail(403, "the token is wrong");

  if (request.method() == http::verb::post) {
    // Only the served page itself changes anything.
    const auto origin = request.find(http::field::origin);
    if (origin == request.end()) return fail(403, "a POST must carry the page's Origin");
    if (Lower(std::string(origin->value())) != "http://" + Lower(Trim(hostText)))
      return fail(403, "the request's Origin is not this server's page");
    const auto type = request.find(http::field::content_type);
    // Parameters after ";" are dropped: "Application/JSON; charset=utf-8" becomes
    // "application/json".
    const std::string mediaType =
        type == request.end()
            ? ""
            : Lower(
                  Trim(std::string(type->value()).substr(0, std::string(type->value()).find(';'))));
    if (mediaType != "application/json") return fail(400, "a POST takes a JSON body only");
  }
  return true;
}

// Expects a request that Admitted has passed; it checks neither token nor Origin itself.
// Exceptions of the API leave it and are turned into a 500 by Handle.
Answer Route(const Request& request, ServerState& state) {
  const bool keep = request.keep_alive();
  const std::string target(request.target());
  const std::size_t mark = target.find('?');
  const std::string path = target.substr(0, mark);
  std::map<std::string, std::string> query;
  if (mark != std::string::npos) ParseQuery(target.substr(mark + 1), &query);

  for (std::size_t i = 0; i < PageAssetCount; ++i) {
    if (path != PageAssets[i].Path) continue;
    if (request.method() != http::verb::get)
      return FromApi(ErrorAnswer(405, "the page is read with GET"), false);
    Answer answer;
    answer.ContentType = PageAssets[i].MediaType;
    // Copied with an explicit size, so a file containing zero bytes is not cut short.
    answer.Body.assign(PageAssets[i].Bytes, PageAssets[i].Size);
    answer.Keep = keep;
    return answer;
  }
  if (path.compare(0, 5, "/api/") != 0)
    return FromApi(ErrorAnswer(404, "there is nothing at " + path), false);
  // Admitted lets through GET and POST only, so whatever is not GET here is a POST.
  if (request.method() == http::verb::get) return FromApi(state.Calls.Get(path, query), keep);
  // Parsing without exceptions gives a discarded value for bad JSON. The object test below matters
  // to the Api methods, whose body.value(key, ...) throws on anything but an object.
  const Json body = Json::parse(request.body(), nullptr, false);
  if (body.is_discarded() || !body.is_object())
    return FromApi(ErrorAnswer(400, "the body is not a JSON object"), false);
  return FromApi(state.Calls.Post(path, body), keep);
}

// The bytes a client sent, read as a socket gives them: piece at a time,
// then the end of the stream.
class ReceivedStream {
 public:
  // Holds a view, not a copy, so the bytes must outlive the stream. Piece must be above 0, or no
  // read would advance.
  ReceivedStream(std::string_view bytes, std::size_t piece) : Rest(bytes), Piece(piece) {}

  template <class Buffers>
  std::size_t read_some(const Buffers& buffers, beast::error_code& error) {
    error = {};
    if (Rest.empty()) {
      error = asio::error::eof;
      return 0;
    }
    const std::size_t length = Rest.size() < Piece ? Rest.size() : Piece;
    // The buffers may be smaller than the piece, so only what was really copied is taken off Rest.
    const std::size_t copied = asio::buffer_copy(buffers, asio::buffer(Rest.data(), length));
    Rest.remove_prefix(copied);
    return copied;
  }

  // Beast's synchronous stream requirements ask for this throwing form beside the one with an
  // error code.
  template <class Buffers>
  std::size_t read_some(const Buffers& buffers) {
    beast::error_code error;
    const std::size_t copied = read_some(buffers, error);
    if (error) throw beast::system_error(error);
    return copied;
  }

 private:
  std::string_view Rest;
  std::size_t Piece;
};

}  // namespace

// "LocalHost:8080" gives "localhost" and "[::1]:8080" gives "[::1]". The bracket case comes first
// because an IPv6 address has colons of its own.
std::string HostPart(const std::string& host) {
  const std::string text = Lower(Trim(host));
  if (!text.empty() && text[0] == '[') {
    const std::size_t close = text.find(']');
    return close == std::string::npos ? text : text.substr(0, close + 1);
  }
  return text.substr(0, text.find(':'));
}

// Must run before the header is read: Beast compares Content-Length with the body limit as soon as
// the header is complete, when the path's own limit is not yet known.
void PrepareParser(RequestParser& parser) {
  parser.header_limit(HeaderLimit);
  parser.body_limit(ConfigBodyLimit);
}

Step AfterHeader(beast::error_code error, const RequestParser& parser, ServerState& state) {
  if (error == http::error::body_limit) return Refuse(413, BodyLimitText(ConfigBodyLimit));
  if (error == http::error::header_limit)
    return Refuse(431, "the request's header is larger than 16 KiB");
  // The client closed or the wait was given up, so nobody is left to answer; an empty Step means
  // Close.
  if (error == http::error::end_of_stream || error == beast::error::timeout ||
      error == asio::error::operation_aborted || error == asio::error::connection_reset ||
      error == asio::error::eof)
    return {};
  if (error) return Refuse(400, "the request is not HTTP as this server reads it");

  const Request& request = parser.get();
  unsigned status = 0;
  std::string reason, cookie;
  if (!Admitted(request, state, &status, &reason, &cookie)) return Refuse(status, reason);
  if (!cookie.empty()) {
    Step redirect{Step::Send, {}, 0};
    redirect.Reply.Status = 303;
    redirect.Reply.ContentType = "text/plain";
    redirect.Reply.Keep = request.keep_alive();
    redirect.Reply.Location = "/";
    redirect.Reply.Cookie = cookie;
    return redirect;
  }
  // A request without a body is already complete here and is answered without a second read.
  if (parser.is_done()) return {Step::Send, Handle(request, state), 0};
  // Refused from its length, without reading it.
  const std::size_t limit = BodyLimitOf(std::string(request.target()));
  // A chunked body announces no length; it passes this test and is held to the limit while it is
  // read.
  if (parser.content_length() && *parser.content_length() > limit)
    return Refuse(413, BodyLimitText(limit));
  // The caller must set this limit on the parser before reading on, because the parser still holds
  // the largest one.
  return {Step::ReadBody, {}, limit};
}

Step AfterBody(beast::error_code error, const RequestParser& parser, ServerState& state) {
  if (error == http::error::body_limit)
    return Refuse(413, BodyLimitText(BodyLimitOf(std::string(parser.get().target()))));
  if (error == beast::error::timeout || error == asio::error::operation_aborted) return {};
  if (error) return Refuse(400, "the request's body could not be read");
  return {Step::Send, Handle(parser.get(), state), 0};
}

Answer Handle(const Request& request, ServerState& state) {
  try {
    return Route(request, state);
  } catch (const std::exception& error) {
    return FromApi(
        ErrorAnswer(500, std::string("the request could not be answered: ") + error.what()), false);
  }
}

void FillResponse(Answer answer, Response* response) {
  *response = {};
  response->version(11);
  response->result(answer.Status);
  response->set(http::field::content_type, answer.ContentType);
  response->set("Content-Security-Policy", "default-src 'self'");
  response->set(http::field::cache_control, "no-store");
  response->set("X-Content-Type-Options", "nosniff");
  response->set("Referrer-Policy", "no-referrer");
  if (!answer.FileName.empty())
    response->set(http::field::content_disposition,
                  "attachment; filename=\"" + answer.FileName + "\"");
  if (!answer.Location.empty()) response->set(http::field::location, answer.Location);
  if (!answer.Cookie.empty()) response->set(http::field::set_cookie, answer.Cookie);
  response->body() = std::move(answer.Body);
  // The version must be set before this, since Beast chooses the Connection header by it.
  response->keep_alive(answer.Keep);
  // Comes last because it derives Content-Length from the body as it stands.
  response->prepare_payload();
}

std::vector<Answer> AnswerReceived(std::string_view bytes, ServerState& state, std::size_t piece) {
  // One more than the size keeps the piece above 0 even when there are no bytes.
  ReceivedStream stream(bytes, piece == 0 ? bytes.size() + 1 : piece);
  // Lives across requests: a read may take in the start of the next request, and those bytes wait
  // here for the next parser.
  beast::flat_buffer buffer;
  std::vector<Answer> answers;
  for (;;) {
    // A Beast parser handles one message only, so each round builds a new one.
    std::optional<RequestParser> parser;
    parser.emplace();
    PrepareParser(*parser);
    beast::error_code error;
    http::read_header(stream, buffer, *parser, error);
    Step step = AfterHeader(error, *parser, state);
    if (step.What == Step::ReadBody) {
      parser->body_limit(step.Limit);
      http::read(stream, buffer, *parser, error);
      step = AfterBody(error, *parser, state);
    }
    if (step.What == Step::Close) return answers;
    answers.push_back(std::move(step.Reply));
    if (!answers.back().Keep) return answers;
  }
}

}  // namespace qvd::serve
