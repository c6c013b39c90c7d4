#include "common/platform/WindowLauncher.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/files/UniqueFd.h"
#include "common/platform/ExecutableDirectory.h"

#ifndef HEADEND_INSTALL_WINDOW_DIR
#define HEADEND_INSTALL_WINDOW_DIR "/usr/local/libexec/headend"
#endif

namespace platform {
namespace {

// The package that installs the window executables.
constexpr const char* kWindowPackage = "headend-gui";

bool IsExecutableFile(const std::string& path) { return ::access(path.c_str(), X_OK) == 0; }

}  // namespace

std::string FindWindowExecutable(std::string_view program) {
  const std::string name = std::string(program) + "-window";
  const std::string folder = ExecutableDirectory();
  if (!folder.empty()) {
    const std::string beside = JoinPath(folder, name);
    if (IsExecutableFile(beside)) return beside;
  }
  const std::string installed = JoinPath(HEADEND_INSTALL_WINDOW_DIR, name);
  return IsExecutableFile(installed) ? installed : std::string();
}

int ExecWindow(std::string_view program, const std::string& dataFolder, int argc, char** argv,
               std::FILE* err) {
  const std::string name(program);
  const std::string window = FindWindowExecutable(program);
  if (window.empty()) {
    std::fprintf(err,
                 "%s: the window is not installed (package %s); run %s --headless to send "
                 "without a window\n",
                 name.c_str(), kWindowPackage, name.c_str());
    return 1;
  }
  // The folder goes first: a later --data-dir is the same folder, and
  // nothing after the operator's own arguments can be taken for one of them.
  std::string dataOption = "--data-dir=" + dataFolder;
  std::vector<char*> arguments;
  arguments.push_back(const_cast<char*>(window.c_str()));
  arguments.push_back(dataOption.data());
  for (int i = 1; i < argc; ++i) arguments.push_back(argv[i]);
  arguments.push_back(nullptr);
  std::fflush(nullptr);
  ::execv(window.c_str(), arguments.data());
  std::fprintf(err, "%s: cannot start the window %s: %s\n", name.c_str(), window.c_str(),
               std::strerror(errno));
  return 1;
}

namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

constexpr int kTcpDisplayWaitMs = 2000;  // a remote X server that does not answer by then is gone
constexpr int kX11TcpPortBase = 6000;

// Whether a server accepts on the Unix socket; `abstractName` uses Linux's
// abstract namespace (what X servers listen on besides the file).
bool UnixSocketAccepts(const std::string& path, bool abstractName = false) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::size_t offset = abstractName ? 1 : 0;
  if (path.size() + offset >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path + offset, path.data(), path.size());
  const files::UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!socket.Valid()) return false;
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size());
  return ::connect(socket.Get(), reinterpret_cast<const sockaddr*>(&address), length) == 0;
}

bool TcpPortAccepts(const std::string& host, int port) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return false;
  bool accepted = false;
  for (const addrinfo* at = found; at != nullptr && !accepted; at = at->ai_next) {
    const files::UniqueFd socket(::socket(at->ai_family, at->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!socket.Valid()) continue;
    if (::connect(socket.Get(), at->ai_addr, at->ai_addrlen) == 0) {
      accepted = true;
      break;
    }
    if (errno != EINPROGRESS) continue;
    pollfd waiting{socket.Get(), POLLOUT, 0};
    if (::poll(&waiting, 1, kTcpDisplayWaitMs) != 1) continue;
    int error = 0;
    socklen_t size = sizeof error;
    accepted = ::getsockopt(socket.Get(), SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
  }
  ::freeaddrinfo(found);
  return accepted;
}

// An X display: "[host]:N[.S]" or "unix:N". A local one must have a server
// answering on its socket (a socket file left by a server that died
// refuses); a remote one must answer on its TCP port.
bool X11DisplayReachable(const std::string& display, const std::string& socketFolder) {
  const std::size_t colon = display.rfind(':');
  if (display.empty() || colon == std::string::npos) return false;
  std::string host = display.substr(0, colon);
  const std::string number = display.substr(colon + 1, display.find('.', colon) - colon - 1);
  if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) return false;
  if (host.empty() || host == "unix") {
    const std::string socketPath = socketFolder + "/X" + number;
    return UnixSocketAccepts(socketPath, true) || UnixSocketAccepts(socketPath);
  }
  if (host.starts_with("[") && host.ends_with("]")) host = host.substr(1, host.size() - 2);
  return TcpPortAccepts(host, kX11TcpPortBase + std::stoi(number.substr(0, 5)));
}

bool WaylandDisplayReachable(const std::string& display) {
  if (display.empty()) return false;
  if (display.starts_with("/")) return UnixSocketAccepts(display);
  const std::string runtime = Environment("XDG_RUNTIME_DIR");
  return !runtime.empty() && UnixSocketAccepts(runtime + "/" + display);
}

}  // namespace

bool DisplayAnswers(const std::string& x11SocketFolder) {
  // Checked before QApplication exists: Qt aborts the program when it
  // cannot reach a display.
  const std::string platform = Environment("QT_QPA_PLATFORM");
  if (platform.starts_with("xcb")) return X11DisplayReachable(Environment("DISPLAY"), x11SocketFolder);
  if (platform.starts_with("wayland")) return WaylandDisplayReachable(Environment("WAYLAND_DISPLAY"));
  return !platform.empty() || WaylandDisplayReachable(Environment("WAYLAND_DISPLAY")) ||
         X11DisplayReachable(Environment("DISPLAY"), x11SocketFolder);
}

}  // namespace platform
