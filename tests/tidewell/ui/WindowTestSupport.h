#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <QMessageBox>
#include <QString>
#include <QTimer>

#include "common/sink/DatagramSink.h"
#include "tests/support/RecordingSink.h"
#include "tests/tidewell/TestSupport.h"
#include "tests/support/TestFiles.h"
#include "tidewell/ChannelEntry.h"

namespace tidewell::ui::test {

// Bound of every wait for the window or the loop; only to catch a hang.
constexpr int kWaitMs = 10000;

// A message box or menu the test saw while it was open.
struct SeenBox {
  QString title;
  QString text;
  QString defaultButton;  // text of the default button, if any
};

// Answers every modal message box as it appears (the next queued answer,
// else OK) and records what it showed. A popup menu gets the queued action
// text triggered.
class BoxAnswerer : public QObject {
 public:
  BoxAnswerer();
  void Queue(QMessageBox::StandardButton answer) { answers_.push_back(answer); }
  void QueueMenuAction(const QString& text) { menuActions_.push_back(text); }
  // Runs `action` while the next box is open, before it is answered (a
  // signal or a hand edit that comes while the operator reads the box).
  void WhileNextBoxIsOpen(std::function<void()> action) { whileOpen_ = std::move(action); }
  std::vector<SeenBox> Take();
  const std::vector<SeenBox>& Seen() const { return seen_; }

 private:
  void Poll();

  QTimer timer_;
  std::deque<QMessageBox::StandardButton> answers_;
  std::deque<QString> menuActions_;
  std::vector<SeenBox> seen_;
  bool menuActionQueued_ = false;
  std::function<void()> whileOpen_;
};

// One section as a box reassembles it from the air.
struct AirSection {
  int version = -1;
  int sectionNumber = 0;
  std::vector<int> programs;
  std::vector<std::string> names;
  std::vector<std::string> addresses;  // dotted decimal, as the box reads them
};

// The sections in the datagrams, in the order they went out.
std::vector<AirSection> SectionsOnAir(const std::vector<std::vector<std::uint8_t>>& datagrams);

// Passes datagrams to a recorder owned by the test.
class ForwardingSink : public sink::DatagramSink {
 public:
  explicit ForwardingSink(sink::DatagramSink& to) : to_(to) {}
  int SendDatagram(std::span<const std::uint8_t> datagram) override {
    return to_.SendDatagram(datagram);
  }

 private:
  sink::DatagramSink& to_;
};

// A send that hangs until the window interrupts it, as a stalled socket would.
class StallingSink : public sink::DatagramSink {
 public:
  // Stalls until interrupted; after kStallBound it gives up, so a close
  // that never interrupts fails the test instead of hanging it.
  int SendDatagram(std::span<const std::uint8_t> datagram) override;
  void Interrupt();
  bool WaitUntilStalled(int boundMs);
  // Whether the stalled send was ended by Interrupt.
  bool Interrupted();

  static constexpr std::chrono::seconds kStallBound{20};

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool stalled_ = false;
  bool interrupted_ = false;
};

std::string ChannelListText(const std::vector<ChannelEntry>& entries, int freq = 20,
                            int version = 0, int index = 1);
using tidewell::test::MakeEntry;
using testsupport::ReadFile;
using testsupport::WriteFile;
// Threads of this process now.
int ThreadCount();

}  // namespace tidewell::ui::test
