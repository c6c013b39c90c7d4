/*
 * Helpers for the Qt shell tests. They copy the sample catalogue into a temporary folder and read
 * or write whole files as raw bytes. GroupListener is a UDP socket bound to kPort and joined to
 * the kGroup multicast group, so a test can see the datagrams the shell sends. WaitForDatagram
 * keeps processing Qt events between short polls, so the application under test keeps running
 * while the test waits. Drain empties the socket so that a later wait only sees newer datagrams.
 * WhenModalOpens sets up a polling timer before a blocking exec() so that the test can answer the
 * dialog.
 */
#include "ShellTestSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <QApplication>
#include <QDeadlineTimer>
#include <QTimer>
#include <QWidget>

namespace plakor::ui::test {

void CopySampleData(const testsupport::TempDir& dir) {
  // Copies recursively and overwrites existing files, so the sample tree can be laid over a folder
  // that already holds some of the same files.
  std::filesystem::copy(PLAKOR_SAMPLE_DIR, dir.Path(),
                        std::filesystem::copy_options::recursive |
                            std::filesystem::copy_options::overwrite_existing);
}

std::string ReadText(const std::string& path) {
  // Binary mode returns the bytes exactly as stored, with no newline translation, which matters
  // for GBK text.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteText(const std::string& path, const std::string& text) {
  // trunc replaces the whole file, so shorter text leaves no trailing bytes from the old content.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

GroupListener::GroupListener() {
  fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
  if (fd_ < 0) throw std::runtime_error("socket failed");
  const int on = 1;
  ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(kPort);
  // Binds to every local address on kPort, so datagrams sent to the group on that port reach this
  // socket once it has joined.
  local.sin_addr.s_addr = htonl(INADDR_ANY);
  if (::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
    throw std::runtime_error("bind failed");
  }
  ip_mreq join{};
  join.imr_multiaddr.s_addr = ::inet_addr(kGroup);
  join.imr_interface.s_addr = htonl(INADDR_ANY);
  // Joining can fail where no interface has a multicast route, which is why the message names the
  // network namespace wrapper.
  if (::setsockopt(fd_, IPPROTO_IP, IP_ADD_MEMBERSHIP, &join, sizeof join) != 0) {
    throw std::runtime_error("joining the group failed (run inside scripts/netns-run)");
  }
}

GroupListener::~GroupListener() { ::close(fd_); }

std::size_t GroupListener::WaitForDatagram(std::chrono::milliseconds bound) {
  // Each round handles pending Qt events and then polls for at most 20 ms, so the shell's own
  // timers keep firing while the test waits.
  constexpr int kSliceMs = 20;
  const QDeadlineTimer deadline(bound.count());
  std::uint8_t buffer[2048];
  while (!deadline.hasExpired()) {
    QApplication::processEvents();
    pollfd ready{fd_, POLLIN, 0};
    if (::poll(&ready, 1, kSliceMs) == 1) {
      const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
      // A recv result of zero or an error does not end the wait; only a positive size does. A
      // datagram longer than the 2048-byte buffer is cut to 2048.
      if (got > 0) return static_cast<std::size_t>(got);
    }
  }
  return 0;
}

void GroupListener::Drain() {
  std::uint8_t buffer[2048];
  // MSG_DONTWAIT makes recv fail as soon as the queue is empty, so this loop never blocks.
  while (::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
  }
}

void WhenModalOpens(std::function<void(QWidget*)> answer) {
  constexpr int kCheckMs = 10;
  // The timer has no parent. It deletes itself with deleteLater, because deleting it inside its
  // own timeout slot would destroy the object that is still delivering the signal.
  auto* timer = new QTimer;
  // The deadline is shared so that every copy of the lambda sees the same expiry.
  auto deadline = std::make_shared<QDeadlineTimer>(kHangGuard.count());
  QObject::connect(timer, &QTimer::timeout, [timer, answer, deadline] {
    QWidget* modal = QApplication::activeModalWidget();
    // The timer keeps polling every 10 ms until a modal widget appears or kHangGuard runs out; on
    // expiry it stops without calling `answer`.
    if (modal == nullptr && !deadline->hasExpired()) return;
    timer->stop();
    timer->deleteLater();
    if (modal != nullptr) answer(modal);
  });
  timer->start(kCheckMs);
}

}  // namespace plakor::ui::test
