/*
 * Decides whether a window program can open its window before Qt tries. QT_QPA_PLATFORM and the
 * display variables choose what to probe. A Wayland display is probed by connecting to its socket.
 * An X display is probed by connecting through a Unix socket (abstract name first, then the file)
 * or TCP, then running the protocol's connection set-up with the authority file's cookie. Connect,
 * send and receive each wait in poll against a deadline, so a server that never answers ends as
 * kSilent rather than a hang. DescribeUnusableDisplay turns a failed DisplayCheck into the line
 * printed.
 */
#include "common/ui/uikit/DisplayProbe.h"

#include <X11/X.h>
#include <X11/Xauth.h>
#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/files/UniqueFd.h"

namespace uikit {
namespace {

using Clock = std::chrono::steady_clock;

// Display number N listens on port 6000 + N, so "host:1" is port 6001.
constexpr int kX11TcpPortBase = 6000;
constexpr std::uint16_t kX11MajorVersion = 11;
constexpr std::string_view kCookieName = "MIT-MAGIC-COOKIE-1";
// The reply's fixed part: status, reason length, protocol version, and the additional data length
// in 4-byte units in bytes 6 and 7.
constexpr std::size_t kSetupReplyHeaderBytes = 8;
constexpr std::size_t kMaxReasonBytes = 1024;  // a refusal reason is a line, not a file
// The set-up reply's first byte.
constexpr std::uint8_t kSetupFailed = 0;
// Any other first byte (Authenticate) is handled as a refusal in Handshake.
constexpr std::uint8_t kSetupSuccess = 1;

// An unset variable and an empty one come back alike, as "".
std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// Clamped at 0 so that poll returns at once after the deadline; a negative timeout would make poll
// wait without end.
int RemainingMs(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, left.count()));
}

// kNothing: no socket, or the connect failed outright. kTimedOut: the connect was still pending,
// or poll failed, when the deadline came.
enum class Reach { kConnected, kNothing, kTimedOut };

struct Connection {
  files::UniqueFd socket;
  Reach reach = Reach::kNothing;
};

// A non-blocking connect that either succeeds at once or is waited on with poll; SO_ERROR then
// tells whether it succeeded. The socket is returned whatever the reach, and closes with the
// Connection.
Connection ConnectWithin(int family, const sockaddr* address, socklen_t length,
                         Clock::time_point deadline) {
  Connection connection;
  connection.socket = files::UniqueFd(::socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!connection.socket.Valid()) return connection;
  if (::connect(connection.socket.Get(), address, length) == 0) {
    connection.reach = Reach::kConnected;
    return connection;
  }
  // A Unix socket with a full backlog says EAGAIN: the server is there, busy.
  if (errno != EINPROGRESS && errno != EAGAIN) return connection;
  pollfd waiting{connection.socket.Get(), POLLOUT, 0};
  if (::poll(&waiting, 1, RemainingMs(deadline)) != 1) {
    connection.reach = Reach::kTimedOut;
    return connection;
  }
  int error = 0;
  socklen_t size = sizeof error;
  // Writable with a nonzero SO_ERROR means the attempt failed (refused, say), and the reach stays
  // kNothing.
  if (::getsockopt(connection.socket.Get(), SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0)
    connection.reach = Reach::kConnected;
  return connection;
}

// `abstractName`: Linux's abstract namespace, where X servers listen besides the file.
Connection ConnectUnix(const std::string& path, bool abstractName, Clock::time_point deadline) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // An abstract name is a leading NUL followed by the name. The length counts exactly the bytes
  // written and no terminator, because for an abstract name every counted byte belongs to the
  // name.
  const std::size_t offset = abstractName ? 1 : 0;
  // A name that does not fit gives the default Connection, kNothing.
  if (path.size() + offset >= sizeof address.sun_path) return {};
  std::memcpy(address.sun_path + offset, path.data(), path.size());
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size());
  return ConnectWithin(AF_UNIX, reinterpret_cast<const sockaddr*>(&address), length, deadline);
}

// The peer's address, for the X authority file's entry of a remote display.
struct TcpConnection {
  Connection connection;
  int family = AF_UNSPEC;
  std::string address;  // raw bytes, 4 or 16
};

// Resolves the host for any address family and tries each address in turn on one shared deadline.
// On a resolver failure the result keeps kNothing, AF_UNSPEC and an empty address.
TcpConnection ConnectTcp(const std::string& host, int port, Clock::time_point deadline) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  TcpConnection result;
  if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return result;
  for (const addrinfo* at = found; at != nullptr; at = at->ai_next) {
    Connection connection = ConnectWithin(at->ai_family, at->ai_addr, at->ai_addrlen, deadline);
    // An attempt that timed out is kept and ends the search, so the display is reported as silent
    // rather than absent.
    if (connection.reach == Reach::kNothing) continue;
    result.connection = std::move(connection);
    result.family = at->ai_family;
    if (at->ai_family == AF_INET) {
      const auto* in = reinterpret_cast<const sockaddr_in*>(at->ai_addr);
      result.address.assign(reinterpret_cast<const char*>(&in->sin_addr), sizeof in->sin_addr);
    } else if (at->ai_family == AF_INET6) {
      const auto* in6 = reinterpret_cast<const sockaddr_in6*>(at->ai_addr);
      result.address.assign(reinterpret_cast<const char*>(&in6->sin6_addr), sizeof in6->sin6_addr);
    }
    break;
  }
  ::freeaddrinfo(found);
  return result;
}

// Both members stay empty when the file has no matching entry; the set-up then carries no
// authorization.
struct Cookie {
  std::string name;
  std::string data;
};

// The cookie the X authority file holds for the display, as Xlib picks it.
Cookie FindCookie(unsigned short family, const std::string& address, const std::string& number) {
  // Only MIT-MAGIC-COOKIE-1 entries are asked for. The casts exist only because the Xau interface
  // takes non-const pointers.
  char* names[] = {const_cast<char*>(kCookieName.data())};
  int lengths[] = {static_cast<int>(kCookieName.size())};
  Xauth* entry = ::XauGetBestAuthByAddr(family, static_cast<unsigned short>(address.size()),
                                        address.data(), static_cast<unsigned short>(number.size()),
                                        number.data(), 1, names, lengths);
  Cookie cookie;
  if (entry == nullptr) return cookie;
  // Copied out before XauDisposeAuth frees the entry.
  cookie.name.assign(entry->name, entry->name_length);
  cookie.data.assign(entry->data, entry->data_length);
  ::XauDisposeAuth(entry);
  return cookie;
}

std::string LocalHostName() {
  // One byte more than gethostname is given, and zeroed, so a truncated name still ends in NUL.
  std::array<char, 256> name{};
  if (::gethostname(name.data(), name.size() - 1) != 0) return "";
  return name.data();
}

// X pads each string to a multiple of 4: the 18-byte cookie name gets 2 zero bytes.
void AppendPadded(std::vector<std::uint8_t>& bytes, const std::string& text) {
  bytes.insert(bytes.end(), text.begin(), text.end());
  while (bytes.size() % 4 != 0) bytes.push_back(0);
}

void AppendCard16(std::vector<std::uint8_t>& bytes, std::size_t value) {
  bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));  // little-endian, as 'l' says
  bytes.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

// The set-up request: byte order 'l', one unused byte, version 11.0, name and data lengths, two
// unused bytes, then the padded name and data. With that name and 16 data bytes it is 12 + 20 + 16
// = 48 bytes.
std::vector<std::uint8_t> SetupRequest(const Cookie& cookie) {
  std::vector<std::uint8_t> bytes{'l', 0};
  AppendCard16(bytes, kX11MajorVersion);
  AppendCard16(bytes, 0);
  AppendCard16(bytes, cookie.name.size());
  AppendCard16(bytes, cookie.data.size());
  AppendCard16(bytes, 0);
  AppendPadded(bytes, cookie.name);
  AppendPadded(bytes, cookie.data);
  return bytes;
}

enum class Transfer { kDone, kClosed, kTimedOut };

// Each send waits for writability first. MSG_NOSIGNAL makes a peer that has gone return an error
// rather than raise SIGPIPE. EAGAIN and EINTR retry, and any other failure counts as kClosed.
Transfer SendAll(int socket, const std::vector<std::uint8_t>& bytes, Clock::time_point deadline) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    pollfd waiting{socket, POLLOUT, 0};
    if (::poll(&waiting, 1, RemainingMs(deadline)) != 1) return Transfer::kTimedOut;
    const ssize_t n = ::send(socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (n <= 0) return Transfer::kClosed;
    sent += static_cast<std::size_t>(n);
  }
  return Transfer::kDone;
}

// Loops until `count` bytes arrive. recv returning 0 means the server closed, which gives kClosed;
// a timeout or poll failure gives kTimedOut.
Transfer ReadExactly(int socket, std::uint8_t* into, std::size_t count, Clock::time_point deadline) {
  std::size_t got = 0;
  while (got < count) {
    pollfd waiting{socket, POLLIN, 0};
    if (::poll(&waiting, 1, RemainingMs(deadline)) != 1) return Transfer::kTimedOut;
    const ssize_t n = ::recv(socket, into + got, count - got, 0);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (n <= 0) return Transfer::kClosed;
    got += static_cast<std::size_t>(n);
  }
  return Transfer::kDone;
}

// Records the bound so the message can say how long was waited.
DisplayCheck Silent(DisplayCheck check, std::chrono::milliseconds bound) {
  check.state = DisplayState::kSilent;
  check.waited = bound;
  return check;
}

// The connection set-up: the server says yes, no (with its reason) or
// "authenticate" (a further protocol we do not speak: a no as well).
DisplayCheck Handshake(Connection connection, const Cookie& cookie, std::chrono::milliseconds bound,
                       DisplayCheck check) {
  // A fresh deadline, so the set-up gets the whole bound after the connect has used up to its own.
  const Clock::time_point deadline = Clock::now() + bound;
  if (connection.reach == Reach::kTimedOut) return Silent(std::move(check), bound);
  // kNothing returns `check` unchanged, with state kNone.
  if (connection.reach != Reach::kConnected) return check;
  const int socket = connection.socket.Get();
  std::array<std::uint8_t, kSetupReplyHeaderBytes> header{};
  Transfer transfer = SendAll(socket, SetupRequest(cookie), deadline);
  // The reply is read only when the request went out in full; a close on either side is a refusal.
  if (transfer == Transfer::kDone) transfer = ReadExactly(socket, header.data(), header.size(), deadline);
  if (transfer == Transfer::kTimedOut) return Silent(std::move(check), bound);
  if (transfer == Transfer::kClosed) {
    check.state = DisplayState::kRefused;
    check.reason = "it closed the connection";
    return check;
  }
  if (header[0] == kSetupSuccess) {
    check.state = DisplayState::kUsable;
    return check;
  }
  check.state = DisplayState::kRefused;
  // Failed: byte 1 is the reason's length; Authenticate: the reason fills the
  // additional data, whose length in 4-byte units is bytes 6 and 7.
  const std::size_t additional = static_cast<std::size_t>(header[6] | (header[7] << 8)) * 4;
  const std::size_t length =
      std::min(kMaxReasonBytes, header[0] == kSetupFailed ? std::size_t{header[1]} : additional);
  std::string reason(length, '\0');
  if (length > 0 &&
      ReadExactly(socket, reinterpret_cast<std::uint8_t*>(reason.data()), length, deadline) ==
          Transfer::kDone) {
    // The reason is cut at its first NUL, and trailing newlines and spaces are dropped. If the
    // read fails, the state stays kRefused with no reason.
    reason.erase(std::find(reason.begin(), reason.end(), '\0'), reason.end());
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == ' ')) reason.pop_back();
    check.reason = reason;
  }
  return check;
}

// An X display: "[host]:N[.S]" or "unix:N".
DisplayCheck CheckX11(const std::string& display, std::chrono::milliseconds answerBound,
                      std::string_view socketFolder) {
  DisplayCheck check;
  check.display = display;
  // The last colon is used, so a bracketed IPv6 host keeps its own colons. The number runs up to
  // the first '.' after that colon; the screen part is dropped. With no '.', substr takes the
  // rest. "[::1]:10.0" gives host "[::1]", number "10" and port 6010.
  const std::size_t colon = display.rfind(':');
  if (display.empty() || colon == std::string::npos) return check;
  std::string host = display.substr(0, colon);
  const std::string number = display.substr(colon + 1, display.find('.', colon) - colon - 1);
  // At most five digits, so std::stoi below cannot overflow.
  if (number.empty() || number.size() > 5 || number.find_first_not_of("0123456789") != std::string::npos)
    return check;
  // The connection and the set-up each get the bound.
  const Clock::time_point deadline = Clock::now() + answerBound;
  if (host.empty() || host == "unix") {
    const std::string path = std::string(socketFolder) + "/X" + number;
    Connection connection = ConnectUnix(path, true, deadline);
    // Only an abstract name with nothing behind it is retried as a file. A timeout there is kept
    // as it is.
    if (connection.reach == Reach::kNothing) connection = ConnectUnix(path, false, deadline);
    return Handshake(std::move(connection), FindCookie(FamilyLocal, LocalHostName(), number), answerBound,
                     check);
  }
  // getaddrinfo takes an IPv6 address without its brackets.
  if (host.starts_with("[") && host.ends_with("]")) host = host.substr(1, host.size() - 2);
  TcpConnection tcp = ConnectTcp(host, kX11TcpPortBase + std::stoi(number), deadline);
  // A display on this machine reached by TCP keeps its cookie under the host name.
  const bool loopback = (tcp.family == AF_INET && static_cast<std::uint8_t>(tcp.address[0]) == 127) ||
                        (tcp.family == AF_INET6 && tcp.address == std::string(15, '\0') + '\1');
  const Cookie cookie =
      loopback ? FindCookie(FamilyLocal, LocalHostName(), number)
               : FindCookie(tcp.family == AF_INET6 ? FamilyInternet6 : FamilyInternet, tcp.address, number);
  return Handshake(std::move(tcp.connection), cookie, answerBound, check);
}

// A Wayland compositor says nothing until asked: one that accepts on its
// socket is taken.
DisplayCheck CheckWayland(const std::string& display, std::chrono::milliseconds answerBound) {
  // A relative name is taken under XDG_RUNTIME_DIR, an absolute one as it is. Nothing is exchanged
  // beyond the connect.
  DisplayCheck check;
  check.display = display;
  if (display.empty()) return check;
  const std::string runtime = Environment("XDG_RUNTIME_DIR");
  if (!display.starts_with("/") && runtime.empty()) return check;
  const std::string path = display.starts_with("/") ? display : runtime + "/" + display;
  const Connection connection = ConnectUnix(path, false, Clock::now() + answerBound);
  // kNothing leaves kNone.
  if (connection.reach == Reach::kConnected) check.state = DisplayState::kUsable;
  if (connection.reach == Reach::kTimedOut) return Silent(std::move(check), answerBound);
  return check;
}

}  // namespace

// xcb probes only X, and wayland probes only Wayland. Any other named platform is taken without
// probing. With none named, Wayland is tried first, then X.
DisplayCheck CheckDisplay(std::chrono::milliseconds answerBound, std::string_view x11SocketFolder) {
  const std::string platform = Environment("QT_QPA_PLATFORM");
  if (platform.starts_with("xcb")) return CheckX11(Environment("DISPLAY"), answerBound, x11SocketFolder);
  if (platform.starts_with("wayland")) return CheckWayland(Environment("WAYLAND_DISPLAY"), answerBound);
  // The display field carries the platform's name.
  if (!platform.empty()) return {DisplayState::kUsable, platform, ""};
  DisplayCheck wayland = CheckWayland(Environment("WAYLAND_DISPLAY"), answerBound);
  if (wayland.state == DisplayState::kUsable) return wayland;
  DisplayCheck x11 = CheckX11(Environment("DISPLAY"), answerBound, x11SocketFolder);
  // What was named and failed says more than a variable left unset.
  if (x11.state == DisplayState::kNone && wayland.state != DisplayState::kNone) return wayland;
  return x11;
}

// kUsable shares kNone's text. A silent wait of 5000 ms reads "5 s", and 2500 reads "2500 ms".
std::string DescribeUnusableDisplay(std::string_view program, const DisplayCheck& check) {
  std::string line(program);
  switch (check.state) {
    case DisplayState::kUsable:
    case DisplayState::kNone:
      line += ": no display for the window (DISPLAY and WAYLAND_DISPLAY name none that answers)";
      break;
    case DisplayState::kRefused:
      line += ": the display " + check.display + " refused the window";
      if (!check.reason.empty()) line += " (" + check.reason + ")";
      break;
    case DisplayState::kSilent:
      line += ": the display " + check.display + " did not answer within " +
              (check.waited.count() % 1000 == 0 ? std::to_string(check.waited.count() / 1000) + " s"
                                                : std::to_string(check.waited.count()) + " ms");
      break;
  }
  line += "; run ";
  line += program;
  line += " --headless to send without a window";
  return line;
}

}  // namespace uikit
