/*
 * Serves a fixed display set-up answer on a Unix socket or a loopback TCP port. The constructor
 * binds the listener and, unless the answer is never, starts a thread. That thread accepts
 * connections, sends each one the reply that Reply builds once, and keeps the connection open in
 * held_. The destructor raises stop_ and joins; the poll timeout lets this happen within about
 * kPollMs.
 */
#include "tests/support/FakeXServer.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace testsupport {
namespace {

constexpr int kPollMs = 20;           // how soon the server notices it is to stop
// Once this many connections are held, the serving loop ends, and later clients only queue in the
// listen backlog with no answer.
constexpr std::size_t kMaxHeld = 64;  // connections kept open at most

files::UniqueFd ListenUnix(const std::string& path) {
  files::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Paths longer than the address field are cut short, and the last byte is kept as the
  // terminating zero.
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  if (::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd.Get(), 8) != 0)
    throw std::runtime_error("cannot listen on " + path);
  return fd;
}

files::UniqueFd ListenTcp(std::uint16_t port) {
  files::UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  const int yes = 1;
  ::setsockopt(fd.Get(), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd.Get(), 8) != 0)
    throw std::runtime_error("cannot listen on port " + std::to_string(port));
  return fd;
}

}  // namespace

FakeXServer::FakeXServer(const std::string& path, Answer answer, std::string reason)
    : listener_(ListenUnix(path)), answer_(answer), reason_(std::move(reason)) {
  Start();
}

FakeXServer::FakeXServer(std::uint16_t port, Answer answer, std::string reason)
    : listener_(ListenTcp(port)), answer_(answer), reason_(std::move(reason)) {
  Start();
}

FakeXServer::~FakeXServer() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

void FakeXServer::Start() {
  // One that never answers needs no thread: the kernel takes the connection.
  if (answer_ != Answer::kNever) thread_ = std::thread([this] { Serve(); });
}

std::vector<std::uint8_t> FakeXServer::Reply() const {
  if (answer_ == Answer::kAccept) return {1, 0, 11, 0, 0, 0, 0, 0};
  // Failed: the reason's length in byte 1, the reason padded to 4 bytes after the header.
  const std::size_t padded = (reason_.size() + 3) / 4 * 4;
  std::vector<std::uint8_t> reply{0, static_cast<std::uint8_t>(reason_.size()), 11, 0, 0, 0,
                                  static_cast<std::uint8_t>(padded / 4), 0};
  reply.insert(reply.end(), reason_.begin(), reason_.end());
  reply.resize(8 + padded, 0);
  return reply;
}

void FakeXServer::Serve() {
  const std::vector<std::uint8_t> reply = Reply();
  while (!stop_ && held_.size() < kMaxHeld) {
    pollfd waiting{listener_.Get(), POLLIN, 0};
    // Any result other than one ready socket, a timeout included, goes round again to check stop_.
    if (::poll(&waiting, 1, kPollMs) != 1) continue;
    files::UniqueFd client(::accept4(listener_.Get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!client.Valid()) continue;
    // The set-up request is not read: the answer does not depend on it.
    if (::send(client.Get(), reply.data(), reply.size(), MSG_NOSIGNAL) < 0) continue;
    held_.push_back(std::move(client));
  }
}

// The returned listener is closed at the end of this statement, while its socket file stays
// behind.
void LeaveStaleSocket(const std::string& path) { ListenUnix(path); }

}  // namespace testsupport
