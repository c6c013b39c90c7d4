/*
 * Keeps sessions keyed by a random token, each with its own anti-forgery token and last use, and
 * drops idle ones before each Open and Touch.
 */
#include "web/SessionStore.h"

#include <algorithm>

#include "web/RandomToken.h"

namespace web {

void SessionStore::DropIdle() {
  const auto now = clock_();
  std::erase_if(sessions_, [now](const auto& item) { return now - item.second.lastUse > kSessionIdle; });
}

SessionStore::Opened SessionStore::Open() {
  DropIdle();
  if (sessions_.size() >= kMaxSessions) {
    // After idle removal, a full store gives up the session used least recently, so a new login
    // never fails for lack of room.
    const auto oldest = std::min_element(sessions_.begin(), sessions_.end(), [](const auto& a, const auto& b) {
      return a.second.lastUse < b.second.lastUse;
    });
    sessions_.erase(oldest);
  }
  // The session token and the anti-forgery token are two separate 64-character hex tokens.
  Opened opened{RandomToken(), RandomToken()};
  sessions_[opened.token] = {opened.csrf, clock_()};
  return opened;
}

std::optional<std::string> SessionStore::Touch(std::string_view token) {
  DropIdle();
  if (token.empty()) return std::nullopt;
  const auto found = sessions_.find(token);
  if (found == sessions_.end()) return std::nullopt;
  found->second.lastUse = clock_();
  return found->second.csrf;
}

void SessionStore::Close(std::string_view token) {
  const auto found = sessions_.find(token);
  if (found != sessions_.end()) sessions_.erase(found);
}

}  // namespace web
