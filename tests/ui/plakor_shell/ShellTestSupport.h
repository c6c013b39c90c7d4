#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "support/TempDir.h"

class QWidget;

namespace plakor::ui::test {

// Bound of every wait in the window tests; only to catch a hang.
inline constexpr std::chrono::milliseconds kHangGuard = std::chrono::seconds(20);

inline constexpr const char* kGroup = "224.1.1.1";
inline constexpr int kPort = 10001;

// Copies the bundled sample catalogue and pictures into `dir`.
void CopySampleData(const testsupport::TempDir& dir);

std::string ReadText(const std::string& path);
void WriteText(const std::string& path, const std::string& text);

// A socket that has joined the ad stream's group.
class GroupListener {
 public:
  GroupListener();
  ~GroupListener();
  GroupListener(const GroupListener&) = delete;
  GroupListener& operator=(const GroupListener&) = delete;

  // Waits for one datagram, handling Qt events meanwhile; its size, or 0
  // when none came within `bound`.
  std::size_t WaitForDatagram(std::chrono::milliseconds bound = kHangGuard);
  // Reads away everything that is queued.
  void Drain();

 private:
  int fd_ = -1;
};

// Runs `answer` on the modal widget as soon as one is open (checked from the
// event loop), so a test can drive a dialog that exec() shows.
void WhenModalOpens(std::function<void(QWidget*)> answer);

}  // namespace plakor::ui::test
