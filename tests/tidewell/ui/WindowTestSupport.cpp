/*
 * Helpers for the window tests: a timer-driven answerer that clicks message boxes and picks menu
 * entries as they open, a decoder that turns sent datagrams back into channel sections, a send
 * that blocks until interrupted, a channel-list text builder and a thread counter. BoxAnswerer
 * holds queues of answers and menu texts filled by the test, takes one per box or menu it meets,
 * and records each into a list the test takes. StallingSink keeps two flags under one mutex, so
 * the sending thread and the test thread can wait on each other through one condition variable.
 */
#include "tests/tidewell/ui/WindowTestSupport.h"

#include <dirent.h>

#include <chrono>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPushButton>

#include "tools/stb-monitor/stbmon/ChannelSection.h"
#include "tests/support/TsSections.h"

namespace tidewell::ui::test {
namespace {

constexpr int kPollMs = 5;

}  // namespace

BoxAnswerer::BoxAnswerer() {
  connect(&timer_, &QTimer::timeout, this, &BoxAnswerer::Poll);
  // Polling every 5 ms from the event loop reaches boxes opened by modal exec calls, because their
  // nested loops still fire this timer.
  timer_.start(kPollMs);
}

// Returns what was seen so far and empties the list, so the next Take holds only later boxes.
std::vector<SeenBox> BoxAnswerer::Take() { return std::exchange(seen_, {}); }

void BoxAnswerer::Poll() {
  QMenu* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  for (QWidget* top : QApplication::topLevelWidgets())
    if (menu == nullptr && top->isVisible()) menu = qobject_cast<QMenu*>(top);
  if (menu != nullptr) {
    // A picked action is still waiting in the queue; returning here keeps a later poll from
    // picking again before it runs.
    if (menuActionQueued_) return;
    const QString wanted = menuActions_.empty() ? QString() : menuActions_.front();
    for (QAction* action : menu->actions()) {
      if (!wanted.isEmpty() && action->text() == wanted) {
        menuActions_.pop_front();
        seen_.push_back({QStringLiteral("menu"), action->text(), {}});
        // Queued: a modal box the action opens must find this timer free.
        menuActionQueued_ = true;
        QMetaObject::invokeMethod(
            menu,
            [this, menu, action] {
              menuActionQueued_ = false;
              action->trigger();
              menu->close();
            },
            Qt::QueuedConnection);
        return;
      }
    }
    // A menu with no wanted entry is closed so it cannot hold up the test.
    menu->close();
    return;
  }
  auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
  if (box == nullptr || !box->isVisible()) return;
  // The action is cleared before it runs, so it runs for one box only, even if it spins the event
  // loop and this poll fires again.
  if (whileOpen_) std::exchange(whileOpen_, {})();
  const QMessageBox::StandardButton answer = answers_.empty() ? QMessageBox::Ok : answers_.front();
  if (!answers_.empty()) answers_.pop_front();
  SeenBox seen{box->windowTitle(), box->text(), {}};
  if (box->defaultButton() != nullptr) seen.defaultButton = box->defaultButton()->text();
  seen_.push_back(seen);
  QAbstractButton* button = box->button(answer);
  // If the box lacks the queued button, its first button is clicked instead.
  if (button == nullptr) button = box->buttons().value(0);
  button->click();
}

std::vector<AirSection> SectionsOnAir(const std::vector<std::vector<std::uint8_t>>& datagrams) {
  std::vector<std::uint8_t> stream;
  for (const auto& datagram : datagrams) stream.insert(stream.end(), datagram.begin(), datagram.end());
  std::vector<AirSection> sections;
  for (const testsupport::SplitSection& split : testsupport::SectionsOf(stream)) {
    const stbmon::ChannelSection parsed = stbmon::ParseChannelSection(split.bytes);
    AirSection air;
    air.version = parsed.version;
    air.sectionNumber = parsed.sectionNumber;
    for (const stbmon::ChannelEntry& channel : parsed.channels) {
      air.programs.push_back(channel.programNumber);
      air.names.emplace_back(channel.name.begin(), channel.name.end());
      air.addresses.push_back(std::to_string(channel.address[0]) + "." +
                              std::to_string(channel.address[1]) + "." +
                              std::to_string(channel.address[2]) + "." +
                              std::to_string(channel.address[3]));
    }
    sections.push_back(std::move(air));
  }
  return sections;
}

int StallingSink::SendDatagram(std::span<const std::uint8_t>) {
  std::unique_lock lock(mutex_);
  // Setting stalled_ and notifying wakes any WaitUntilStalled waiting on the same condition.
  stalled_ = true;
  changed_.notify_all();
  changed_.wait_for(lock, kStallBound, [this] { return interrupted_; });
  // Returns -1 whether interrupted or timed out; interrupted_ is never reset, so after one
  // Interrupt every later send returns at once.
  return -1;
}

void StallingSink::Interrupt() {
  {
    std::lock_guard lock(mutex_);
    interrupted_ = true;
  }
  // Notifies after the lock is released, so the woken sender can take the lock at once.
  changed_.notify_all();
}

bool StallingSink::Interrupted() {
  std::lock_guard lock(mutex_);
  return interrupted_;
}

bool StallingSink::WaitUntilStalled(int boundMs) {
  std::unique_lock lock(mutex_);
  // False when the bound passes and no send has begun.
  return changed_.wait_for(lock, std::chrono::milliseconds(boundMs), [this] { return stalled_; });
}

std::string ChannelListText(const std::vector<ChannelEntry>& entries, int freq, int version,
                            int index) {
  // Each header line ends in "#" and CRLF; with the defaults the header carries freq 20, version 0
  // and index 1.
  std::string text = "IPTV multicast IP List\r\n@freq:" + std::to_string(freq) +
                     "#\r\n@version:" + std::to_string(version) +
                     "#\r\n@index:" + std::to_string(index) + "#\r\n";
  for (const ChannelEntry& e : entries)
    text += "@mcast:" + std::to_string(e.number) + ":" + e.name + ":" + e.address + ":" +
            std::to_string(e.port) + ":" + e.remark + ":" + std::to_string(e.group) + ":" +
            std::to_string(e.hd) + "#\r\n";
  // The closing "@end#" line follows the last entry, and also follows the header alone when the
  // list is empty.
  return text + "@end#\r\n";
}

int ThreadCount() {
  int count = 0;
  if (DIR* dir = ::opendir("/proc/self/task")) {
    while (const dirent* entry = ::readdir(dir))
      if (entry->d_name[0] != '.') ++count;
    ::closedir(dir);
  }
  return count;
}

}  // namespace tidewell::ui::test
