#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/sink/RunSocket.h"
#include "tests/support/GroupReceiver.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFiles.h"

class QWidget;

namespace plakor::ui::test {

// Bound of every wait in the window tests; only to catch a hang.
inline constexpr std::chrono::milliseconds kHangGuard = std::chrono::seconds(20);

inline constexpr const char* kGroup = "224.1.1.1";
inline constexpr int kPort = 10001;

// Copies the bundled sample catalogue and pictures into `dir`.
void CopySampleData(const testsupport::TempDir& dir);

using testsupport::ReadFile;
using testsupport::WriteFile;

// A receiver joined to the ad stream's group that keeps Qt's events going
// while it waits, so the window under test goes on running.
class GroupListener {
 public:
  // Waits for one datagram; its size, or 0 when none came within `bound`.
  std::size_t WaitForDatagram(std::chrono::milliseconds bound = kHangGuard);
  // Reads away everything that is queued.
  void Drain();

 private:
  testsupport::GroupReceiver receiver_{kGroup, kPort};
};

// A network that can be cut: the sockets it makes take every datagram, or,
// while it is cut, fail as an unreachable network does (-1, ENETUNREACH).
// Its maker outlives the object (the engine keeps it).
class SwitchableNetwork {
 public:
  sink::SocketMaker Maker() const;
  void Cut(bool cut) { state_->cut.store(cut); }
  // Datagrams taken, all sockets together.
  std::uint64_t Taken() const { return state_->taken.load(); }

 private:
  struct State {
    std::atomic<bool> cut{false};
    std::atomic<std::uint64_t> taken{0};
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

// Runs `answer` on the modal widget as soon as one is open (checked from the
// event loop), so a test can drive a dialog that exec() shows.
void WhenModalOpens(std::function<void(QWidget*)> answer);

}  // namespace plakor::ui::test
