/*
 * Turns each request into a response under one mutex. Handle takes from a per-client request
 * limiter, routes, and adds the browser headers to every answer. API calls other than login need a
 * session cookie that SessionStore::Touch accepts. A POST must also carry the anti-forgery token
 * given at login and pass the origin check before Change sends it to the catalogue or channel
 * handlers. Other paths serve static pages, for GET and HEAD only.
 */
#include "web/Console.h"

#include "web/AirApi.h"
#include "web/CatalogueApi.h"
#include "web/ChannelsApi.h"
#include "web/PasswordFile.h"
#include "web/RandomToken.h"
#include "web/StaticPages.h"

namespace web {
namespace {

constexpr std::string_view kApiPrefix = "/api/";

// An empty clock falls back to the steady clock, and the session store and both limiters each get
// that clock.
SteadyClock ClockOf(const SteadyClock& given) {
  return given ? given : SteadyClock([] { return std::chrono::steady_clock::now(); });
}

// What every answer says to the browser: no framing, no guessing of types,
// nothing fetched from elsewhere, nothing of the API kept in a cache.
void AddSafetyHeaders(HttpResponse& response, bool api) {
  response.headers.emplace_back("X-Content-Type-Options", "nosniff");
  response.headers.emplace_back("X-Frame-Options", "DENY");
  response.headers.emplace_back("Referrer-Policy", "no-referrer");
  response.headers.emplace_back("Content-Security-Policy",
                                "default-src 'self'; img-src 'self' blob:; object-src 'none'; "
                                "frame-ancestors 'none'; base-uri 'none'; form-action 'self'");
  if (api) response.headers.emplace_back("Cache-Control", "no-store");
}

// A browser names the page a request comes from; only the console's own
// pages may make changes.
bool FromOwnPage(const HttpRequest& request) {
  const std::string origin = request.Header("origin");
  if (origin.empty()) return true;
  const std::string host = request.Header("host");
  return origin == "http://" + host || origin == "https://" + host;
}

// Behind a reverse proxy with TLS the browser is told to send the cookie
// over TLS only.
std::string SessionCookie(std::string_view token, bool end, bool overTls) {
  // An ending cookie carries an empty token and Max-Age=0.
  std::string cookie = std::string(Console::kSessionCookie) + "=" + std::string(token) +
                       "; Path=/; HttpOnly; SameSite=Strict";
  if (overTls) cookie += "; Secure";
  if (end) cookie += "; Max-Age=0";
  return cookie;
}

// Decided only by an X-Forwarded-Proto header equal to "https".
bool OverTls(const HttpRequest& request) { return request.Header("x-forwarded-proto") == "https"; }

}  // namespace

Console::Console(ConsoleSetup setup)
    : setup_(std::move(setup)),
      sessions_(ClockOf(setup_.clock)),
      requests_(ClockOf(setup_.clock), kRequestBurst, kRequestsPerSecond),
      logins_(ClockOf(setup_.clock), kLoginBurst, kLoginsPerSecond) {}

HttpResponse Console::Handle(const HttpRequest& request) {
  // The lock is held through routing and any file save, so two changes never interleave their
  // read, check and save.
  std::lock_guard lock(mutex_);
  const bool api = request.path.starts_with(kApiPrefix);
  // The request limiter runs before routing, for every path.
  HttpResponse response = requests_.Take(request.client)
                              ? Route(request)
                              : ErrorResponse(429, "Too many requests; wait a moment and try again.");
  // A 429 from this limiter or from the login limiter gets Retry-After.
  if (response.status == 429) response.headers.emplace_back("Retry-After", "10");
  AddSafetyHeaders(response, api);
  return response;
}

HttpResponse Console::Route(const HttpRequest& request) {
  if (request.path.starts_with(kApiPrefix)) return Api(request);
  // Paths outside /api/ take only GET and HEAD.
  if (request.method != "GET" && request.method != "HEAD") return ErrorResponse(405, "method not allowed");
  return GetStaticPage(setup_.staticFolder, request.path);
}

HttpResponse Console::Login(const HttpRequest& request) {
  if (request.method != "POST") return ErrorResponse(405, "method not allowed");
  // The checks run in order: method, origin, the login limiter, the password file, then the
  // password itself.
  if (!FromOwnPage(request)) return ErrorResponse(403, "This request does not come from the console's own page.");
  if (!logins_.Take(request.client)) {
    return ErrorResponse(429, "Too many login attempts; wait a minute and try again.");
  }
  const auto stored = ReadPasswordFile(setup_.passwordFile);
  if (!stored) {
    return ErrorResponse(503, "No password is set: run headend-web --set-password on the head-end first.");
  }
  const auto body = JsonBody(request);
  const std::string password =
      body && body->contains("password") && (*body)["password"].is_string() ? (*body)["password"].get<std::string>()
                                                                            : std::string();
  // A password that is too long gets the same 401 as a wrong one, without being hashed.
  if (password.size() > kMaxPasswordChars || !VerifyPassword(password, *stored)) {
    return ErrorResponse(401, "Wrong password.");
  }
  const SessionStore::Opened opened = sessions_.Open();
  // The anti-forgery token goes in the body for the page, and the session token goes only in the
  // HttpOnly cookie.
  HttpResponse response = JsonResponse(200, {{"csrf", opened.csrf}});
  response.headers.emplace_back("Set-Cookie", SessionCookie(opened.token, false, OverTls(request)));
  return response;
}

HttpResponse Console::Api(const HttpRequest& request) {
  // Login is the one API path that needs no session.
  if (request.path == "/api/login") return Login(request);
  const std::string token = request.Cookie(kSessionCookie);
  // An empty or unknown token gives no token back, and so a 401.
  const auto csrf = sessions_.Touch(token);
  if (!csrf) return ErrorResponse(401, "Log in first.");
  if (request.method == "GET") {
    const DataFolders& folders = setup_.folders;
    // Lets a reloaded page get its anti-forgery token back.
    if (request.path == "/api/session") return JsonResponse(200, {{"csrf", *csrf}});
    if (request.path == "/api/catalogue") return GetCatalogue(folders);
    if (request.path == "/api/catalogue/entry") return GetCatalogueEntry(folders, request);
    if (request.path == "/api/picture") return GetPicture(folders, request);
    if (request.path == "/api/channels") return GetChannels(folders);
    if (request.path == "/api/air") return GetAir(folders, setup_.boxReport);
    return ErrorResponse(404, "not found");
  }
  if (request.method != "POST") return ErrorResponse(405, "method not allowed");
  // Every change carries the login's anti-forgery token, which a page of
  // another site cannot read, and comes from the console's own page.
  if (!SameSecret(request.Header(kCsrfHeader), *csrf) || !FromOwnPage(request)) {
    return ErrorResponse(403, "This change does not carry the console's anti-forgery token; nothing was changed.");
  }
  // Logout passes the same token and origin checks as any change.
  if (request.path == "/api/logout") {
    sessions_.Close(token);
    HttpResponse response = JsonResponse(200, {{"loggedOut", true}});
    response.headers.emplace_back("Set-Cookie", SessionCookie("", true, OverTls(request)));
    return response;
  }
  return Change(request);
}

HttpResponse Console::Change(const HttpRequest& request) {
  const DataFolders& folders = setup_.folders;
  // The upload is routed before JSON parsing, because its body is the picture's bytes.
  if (request.path == "/api/catalogue/upload") return UploadPicture(folders, request);
  const auto body = JsonBody(request);
  if (!body) return ErrorResponse(400, "the request body is not a JSON object");
  if (request.path == "/api/catalogue/fields") return ChangeEntryFields(folders, *body);
  if (request.path == "/api/catalogue/rename") return RenameEntry(folders, *body);
  if (request.path == "/api/catalogue/channel") return TickEntryChannel(folders, *body);
  if (request.path == "/api/catalogue/delete") return DeleteEntry(folders, *body);
  if (request.path == "/api/channels/add") return AddChannel(folders, *body);
  if (request.path == "/api/channels/modify") return ModifyChannel(folders, *body);
  if (request.path == "/api/channels/delete") return DeleteChannel(folders, *body);
  if (request.path == "/api/channels/settings") return ChangeChannelSettings(folders, *body);
  return ErrorResponse(404, "not found");
}

}  // namespace web
