#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "web/DataFolders.h"
#include "web/HttpExchange.h"
#include "web/RateLimiter.h"
#include "web/SessionStore.h"

namespace web {

struct ConsoleSetup {
  DataFolders folders;
  std::string passwordFile;
  std::string staticFolder;
  SteadyClock clock;  // none: the steady clock
  // What a box receives now, for the air page; none: the air is not watched.
  std::function<nlohmann::json()> boxReport;
};

// The whole console as one function from request to response: the login,
// the anti-forgery check, the rate bounds, the routes. One request at a
// time: every change reads, checks and saves a file as one step.
class Console {
 public:
  static constexpr double kRequestBurst = 120;
  static constexpr double kRequestsPerSecond = 20;
  static constexpr double kLoginBurst = 5;
  static constexpr double kLoginsPerSecond = 1.0 / 12;  // five a minute
  static constexpr std::string_view kSessionCookie = "headend_session";
  static constexpr std::string_view kCsrfHeader = "x-csrf-token";

  explicit Console(ConsoleSetup setup);

  HttpResponse Handle(const HttpRequest& request);

 private:
  HttpResponse Route(const HttpRequest& request);
  HttpResponse Api(const HttpRequest& request);
  HttpResponse Login(const HttpRequest& request);
  HttpResponse Change(const HttpRequest& request);

  ConsoleSetup setup_;
  std::mutex mutex_;
  SessionStore sessions_;
  RateLimiter requests_;
  RateLimiter logins_;
};

}  // namespace web
