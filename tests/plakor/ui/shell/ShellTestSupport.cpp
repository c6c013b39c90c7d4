/*
 * Supports the shell window tests with sample data copied into a temporary folder, a multicast
 * listener, a fake network and a way to answer modal dialogs. The listener keeps Qt events running
 * while it waits, so the window under test goes on working. The fake network's sockets all share
 * one state with the object through a shared pointer, so Cut and Taken reach every socket the
 * engine made. WhenModalOpens polls from the event loop, so it has to be called before the code
 * that shows the dialog.
 */
#include "tests/plakor/ui/shell/ShellTestSupport.h"

#include <cerrno>
#include <filesystem>
#include <stdexcept>

#include <QApplication>
#include <QDeadlineTimer>
#include <QTimer>
#include <QWidget>

namespace plakor::ui::test {

void CopySampleData(const testsupport::TempDir& dir) {
  std::filesystem::copy(PLAKOR_SAMPLE_DIR, dir.Path(),
                        std::filesystem::copy_options::recursive |
                            std::filesystem::copy_options::overwrite_existing);
}

std::size_t GroupListener::WaitForDatagram(std::chrono::milliseconds bound) {
  constexpr std::chrono::milliseconds kSlice{20};
  // Throws at once when the group join did not succeed, instead of waiting out the whole bound.
  if (!receiver_.Ready())
    throw std::runtime_error("joining the group failed (run inside scripts/netns-run)");
  const QDeadlineTimer deadline(bound.count());
  // Each pass runs pending Qt events and then blocks for at most 20 ms on a datagram, so the
  // window never stalls longer than one slice; a 20 s bound gives about a thousand slices.
  while (!deadline.hasExpired()) {
    QApplication::processEvents();
    const std::vector<std::uint8_t> datagram = receiver_.Receive(kSlice);
    if (!datagram.empty()) return datagram.size();
  }
  return 0;
}

void GroupListener::Drain() {
  // A zero timeout comes back at once when nothing is queued, so the loop ends on the first empty
  // read.
  while (!receiver_.Receive(std::chrono::milliseconds(0)).empty()) {
  }
}

sink::SocketMaker SwitchableNetwork::Maker() const {
  class Socket final : public sink::DatagramSink {
   public:
    explicit Socket(std::shared_ptr<State> state) : state_(std::move(state)) {}
    int SendDatagram(std::span<const std::uint8_t> datagram) override {
      // Each socket reads the shared flag on every send, so Cut also applies to sockets that were
      // made earlier.
      if (state_->cut.load()) {
        errno = ENETUNREACH;
        return -1;
      }
      state_->taken.fetch_add(1);
      return static_cast<int>(datagram.size());
    }

   private:
    std::shared_ptr<State> state_;
  };
  // The lambda copies the shared pointer, so the state lives as long as any maker or socket does.
  return [state = state_](const sink::UdpOptions&, sink::SocketSetup& setup, int& error) {
    setup = sink::SocketSetup::kReady;
    error = 0;
    return std::make_unique<Socket>(state);
  };
}

void WhenModalOpens(std::function<void(QWidget*)> answer) {
  constexpr int kCheckMs = 10;
  // The timer has no parent and frees itself with deleteLater; the deadline is shared so that
  // every tick checks the same one.
  auto* timer = new QTimer;
  auto deadline = std::make_shared<QDeadlineTimer>(kHangGuard.count());
  QObject::connect(timer, &QTimer::timeout, [timer, answer, deadline] {
    QWidget* modal = QApplication::activeModalWidget();
    // Keeps polling every 10 ms while no modal is open and the hang guard has not run out; once
    // the guard runs out the timer stops without calling answer.
    if (modal == nullptr && !deadline->hasExpired()) return;
    timer->stop();
    timer->deleteLater();
    if (modal != nullptr) answer(modal);
  });
  timer->start(kCheckMs);
}

}  // namespace plakor::ui::test
