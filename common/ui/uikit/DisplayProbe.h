#pragma once

// DisplayProbe: asks the display a window program would open whether it
// takes a window, with a bounded wait, before Qt takes it (Qt aborts the
// program on a display that refuses and waits for ever on one that never
// answers). Qt-free: plain sockets and the X authority file.

#include <chrono>
#include <string>
#include <string_view>

namespace uikit {

// How long a display may take to answer the connection set-up.
inline constexpr std::chrono::milliseconds kDisplayAnswerBound{5000};
// Where local X servers keep their sockets.
inline constexpr std::string_view kX11SocketFolder = "/tmp/.X11-unix";

enum class DisplayState {
  kUsable,   // a server took the connection, or a platform chosen explicitly
  kNone,     // none named, or nothing listens where one is named
  kRefused,  // the server answered no (no cookie, another user's display)
  kSilent,   // the server took the connection and did not answer in time
};

struct DisplayCheck {
  DisplayState state = DisplayState::kNone;
  std::string display;  // what was asked, e.g. ":0" or "wayland-0"
  std::string reason;   // the server's own words for a refusal
  std::chrono::milliseconds waited{0};  // the bound a silent display had
};

// What QT_QPA_PLATFORM, WAYLAND_DISPLAY and DISPLAY name. An X display gets
// the protocol's connection set-up (with the cookie from the X authority
// file) and must answer within `answerBound`; a Wayland one must accept on
// its socket. A platform named explicitly other than xcb or wayland
// (offscreen, vnc, ...) is taken as it is.
DisplayCheck CheckDisplay(std::chrono::milliseconds answerBound = kDisplayAnswerBound,
                          std::string_view x11SocketFolder = kX11SocketFolder);

// The one line a window program prints when it cannot open its window:
// what is wrong and the hint to run `program --headless`.
std::string DescribeUnusableDisplay(std::string_view program, const DisplayCheck& check);

}  // namespace uikit
