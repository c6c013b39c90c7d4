#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace web {

using SteadyClock = std::function<std::chrono::steady_clock::time_point()>;

// The logged-in browsers: a random session token (the cookie) and, per
// session, the anti-forgery token every change must carry. A session idle
// longer than kSessionIdle ends.
class SessionStore {
 public:
  static constexpr std::chrono::minutes kSessionIdle{30};
  static constexpr std::size_t kMaxSessions = 64;  // the oldest goes first

  explicit SessionStore(SteadyClock clock) : clock_(std::move(clock)) {}

  struct Opened {
    std::string token;
    std::string csrf;
  };
  Opened Open();
  // The anti-forgery token of a live session, whose idle time restarts;
  // none for an unknown or ended one.
  std::optional<std::string> Touch(std::string_view token);
  void Close(std::string_view token);

 private:
  struct Session {
    std::string csrf;
    std::chrono::steady_clock::time_point lastUse;
  };
  void DropIdle();

  SteadyClock clock_;
  std::map<std::string, Session, std::less<>> sessions_;
};

}  // namespace web
