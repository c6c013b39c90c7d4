/*
 * Gives handlers lookups into an already parsed request and builds their JSON answers; a missing
 * header, query value or cookie reads as empty text.
 */
#include "web/HttpExchange.h"

#include <optional>

namespace web {

std::string HttpRequest::Header(std::string_view name) const {
  const auto found = headers.find(std::string(name));
  return found == headers.end() ? std::string() : found->second;
}

std::string HttpRequest::Query(std::string_view name) const {
  const auto found = query.find(std::string(name));
  return found == query.end() ? std::string() : found->second;
}

// Splits the header on semicolons and strips leading spaces, so from "a=1; sid=xy" the name sid
// gives xy; the first pair with that name wins, and a pair without '=' is skipped.
std::string HttpRequest::Cookie(std::string_view name) const {
  const std::string all = Header("cookie");
  std::string_view rest = all;
  while (!rest.empty()) {
    const std::size_t end = rest.find(';');
    std::string_view pair = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    while (!pair.empty() && pair.front() == ' ') pair.remove_prefix(1);
    const std::size_t equals = pair.find('=');
    if (equals != std::string_view::npos && pair.substr(0, equals) == name) {
      return std::string(pair.substr(equals + 1));
    }
  }
  return {};
}

HttpResponse JsonResponse(int status, const nlohmann::json& body) {
  HttpResponse response;
  response.status = status;
  response.body = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return response;
}

HttpResponse ErrorResponse(int status, std::string_view message) {
  return JsonResponse(status, {{"error", std::string(message)}});
}

std::optional<nlohmann::json> JsonBody(const HttpRequest& request) {
  // Parsing without exceptions leaves a discarded value on bad JSON, so malformed text and JSON
  // that is not an object both give none.
  nlohmann::json parsed = nlohmann::json::parse(request.body, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
  return parsed;
}

}  // namespace web
