/*
 * Binds civetweb to the console. Start runs a server with one handler for every path. OnRequest
 * builds an HttpRequest from the connection, with the query decoded, header names lowercased and
 * the body bounded by kMaxBodyBytes. It passes that to Console::Handle and writes the answer with
 * Send.
 */
#include "web/CivetServer.h"

#include <civetweb.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

namespace web {
namespace {

// A query string longer than this yields an empty map rather than a part of one.
constexpr std::size_t kMaxQueryBytes = 8192;

// The final argument 1 makes mg_url_decode turn '+' into a space. The buffer is one byte longer
// than the input to leave room for the terminator, and a negative length gives an empty string.
std::string UrlDecoded(std::string_view text) {
  std::vector<char> out(text.size() + 1);
  const int length = mg_url_decode(text.data(), static_cast<int>(text.size()), out.data(),
                                   static_cast<int>(out.size()), 1);
  return length < 0 ? std::string() : std::string(out.data(), static_cast<std::size_t>(length));
}

// Pairs without '=' are skipped and a repeated key keeps its last value: "a=1&b&a=2" gives {a:
// "2"}.
std::map<std::string, std::string> QueryOf(const char* raw) {
  std::map<std::string, std::string> query;
  if (raw == nullptr) return query;
  std::string_view rest(raw);
  if (rest.size() > kMaxQueryBytes) return query;
  while (!rest.empty()) {
    const std::size_t amp = rest.find('&');
    const std::string_view pair = rest.substr(0, amp);
    rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
    const std::size_t equals = pair.find('=');
    if (equals == std::string_view::npos) continue;
    query[UrlDecoded(pair.substr(0, equals))] = UrlDecoded(pair.substr(equals + 1));
  }
  return query;
}

// The head is written by hand. Content-Length is the body's size even for HEAD, where the body
// itself is left out.
void Send(::mg_connection* connection, const HttpResponse& response, bool withBody) {
  std::string head = "HTTP/1.1 " + std::to_string(response.status) + " " +
                     mg_get_response_code_text(connection, response.status) + "\r\n";
  head += "Content-Type: " + response.contentType + "\r\n";
  head += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
  for (const auto& [name, value] : response.headers) head += name + ": " + value + "\r\n";
  head += "\r\n";
  mg_write(connection, head.data(), head.size());
  if (withBody && !response.body.empty()) mg_write(connection, response.body.data(), response.body.size());
}

}  // namespace

HttpServer::~HttpServer() {
  if (context_ != nullptr) mg_stop(context_);
}

std::string HttpServer::Start() {
  mg_init_library(0);
  // Five name/value pairs plus the null terminator that civetweb needs make the 11 slots.
  std::array<const char*, 11> options = {
      "listening_ports", listen_.c_str(),
      "num_threads", "4",
      "request_timeout_ms", "20000",
      "enable_keep_alive", "yes",
      "enable_directory_listing", "no",
      nullptr};
  mg_callbacks callbacks{};
  context_ = mg_start(&callbacks, nullptr, options.data());
  if (context_ == nullptr) return "cannot listen on " + listen_;
  // `this` is handed to civetweb, so the server must outlive the context; the destructor stops the
  // context first.
  mg_set_request_handler(context_, "/", &HttpServer::OnRequest, this);
  return {};
}

int HttpServer::OnRequest(::mg_connection* connection, void* self) {
  auto& server = *static_cast<HttpServer*>(self);
  const mg_request_info* info = mg_get_request_info(connection);
  HttpRequest request;
  request.method = info->request_method != nullptr ? info->request_method : "";
  request.path = info->local_uri != nullptr ? info->local_uri : "";
  request.query = QueryOf(info->query_string);
  request.client = info->remote_addr;
  for (int i = 0; i < info->num_headers; ++i) {
    std::string name = info->http_headers[i].name;
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    request.headers[name] = info->http_headers[i].value;
  }
  // A declared length is checked before any byte of the body is read.
  if (info->content_length > static_cast<long long>(kMaxBodyBytes)) {
    Send(connection, ErrorResponse(413, "The request is larger than the console takes; nothing was changed."), true);
    return 413;
  }
  // A body of unknown length is read up to the bound and refused past it.
  std::array<char, 16384> buffer;
  // A read of zero or less ends the body.
  for (;;) {
    const int got = mg_read(connection, buffer.data(), buffer.size());
    if (got <= 0) break;
    request.body.append(buffer.data(), static_cast<std::size_t>(got));
    if (request.body.size() > kMaxBodyBytes) {
      Send(connection, ErrorResponse(413, "The request is larger than the console takes; nothing was changed."), true);
      return 413;
    }
  }
  const HttpResponse response = server.console_.Handle(request);
  Send(connection, response, request.method != "HEAD");
  return response.status;
}

}  // namespace web
