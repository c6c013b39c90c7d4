#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace web {

// One request as the console's handlers see it: already taken off the
// socket by the HTTP library, so handlers are plain functions.
struct HttpRequest {
  std::string method;                          // "GET", "POST"
  std::string path;                            // decoded, without the query
  std::map<std::string, std::string> query;    // decoded names and values
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
  std::string client;  // the peer's address, for the rate bounds

  // Empty when absent.
  std::string Header(std::string_view name) const;
  std::string Query(std::string_view name) const;
  // The value of one cookie of the Cookie header; empty when absent.
  std::string Cookie(std::string_view name) const;
};

struct HttpResponse {
  int status = 200;
  std::string contentType = "application/json";
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
};

// Texts in the JSON are UTF-8; a byte that is not becomes U+FFFD rather
// than failing the whole answer.
HttpResponse JsonResponse(int status, const nlohmann::json& body);
// {"error": message}
HttpResponse ErrorResponse(int status, std::string_view message);

// The request body as a JSON object; none when it is not one.
std::optional<nlohmann::json> JsonBody(const HttpRequest& request);

}  // namespace web
