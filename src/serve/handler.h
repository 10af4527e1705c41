// How the server takes one request, apart from sockets: the admission of its
// header (Host, token or cookie, Origin, body type, the body's limit), then
// the answer (a page file or the API's). A connection reads the header and
// the body with Beast and asks these functions what to do after each; a
// fuzz target or a test does the same with bytes in memory
// (AnswerReceived), so both go through the same code.
#pragma once

#include <boost/beast/core/error.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "serve/api.h"

namespace qvd::serve {

using Request = boost::beast::http::request<boost::beast::http::string_body>;
using RequestParser = boost::beast::http::request_parser<boost::beast::http::string_body>;
using Response = boost::beast::http::response<boost::beast::http::string_body>;

// What one request may take: its header, and a JSON body (a text
// configuration's path takes more: at most 1 MiB of text, which JSON may
// escape to twice its size).
constexpr std::size_t HeaderLimit = 16 * 1024;
constexpr std::size_t BodyLimit = 64 * 1024;
constexpr std::size_t ConfigBodyLimit = 2 * 1024 * 1024 + 64 * 1024;

// What every request is checked against, and the API that answers it.
struct ServerState {
  explicit ServerState(const ServeOptions& options) : Calls(options) {}
  Api Calls;
  std::string Token;
  std::string CookieName;
  std::string BoundHost;  // as a Host header names the bound address
};

// An answer as it is sent.
struct Answer {
  unsigned Status = 200;
  std::string ContentType;
  std::string Body;
  bool Keep = false;  // the connection stays open for the next request
  std::string FileName;
  std::string Location;
  std::string Cookie;
};

// What a connection does after reading a header or a body: close without
// an answer, send Reply (then close unless Reply.Keep), or read the body
// within Limit and then ask AfterBody.
struct Step {
  enum Kind { Close, Send, ReadBody } What = Close;
  Answer Reply;
  std::size_t Limit = 0;
};

// A parser for one request, with the header's limit and the largest body
// any path takes (AfterHeader tells the path's own).
void PrepareParser(RequestParser& parser);
// error: how reading the header ended.
Step AfterHeader(boost::beast::error_code error, const RequestParser& parser, ServerState& state);
// error: how reading the body ended.
Step AfterBody(boost::beast::error_code error, const RequestParser& parser, ServerState& state);
// The answer to an admitted request whose body has been read. Never
// throws: an exception of the API is a 500 with its one-line reason.
Answer Handle(const Request& request, ServerState& state);
// The response that carries answer, with the headers every answer has.
void FillResponse(Answer answer, Response* response);

// The host part of a Host header (its port left off), lower case; IPv6 in
// brackets as it is written there.
std::string HostPart(const std::string& host);

// The answers a connection that received bytes (and nothing more: the
// client then closes) would send, one per request until one closes it; the
// bytes arrive piece bytes at a time (0: all at once).
std::vector<Answer> AnswerReceived(std::string_view bytes, ServerState& state,
                                   std::size_t piece = 0);

}  // namespace qvd::serve
