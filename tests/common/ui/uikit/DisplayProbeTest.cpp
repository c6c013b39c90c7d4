/*
 * Tests CheckDisplay, which finds out, before Qt opens a display, whether the one named by the
 * environment answers. It tries a Wayland socket in XDG_RUNTIME_DIR, an X socket in the given
 * directory, or an X server over TCP. The result is kUsable, kNone, kRefused with the server's
 * reason, or kSilent when nothing comes back within the bound. Fake servers, stale sockets and a
 * plain file cover each outcome. DescribeUnusableDisplay then turns a result into the one line a
 * program prints, ending with the hint to run headless.
 */
#include "common/ui/uikit/DisplayProbe.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/support/FakeXServer.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFiles.h"

namespace uikit {
namespace {

using testsupport::FakeXServer;
using Answer = testsupport::FakeXServer::Answer;

// Short, so that the silent rows cost little; the programs wait kDisplayAnswerBound.
constexpr std::chrono::milliseconds kBound{300};

TEST(DisplayProbeTest, AsksTheDisplayBeforeQtTakesIt) {
  testsupport::TempDir runtime("display-probe-runtime");
  testsupport::TempDir x11("display-probe-x11");
  // Each fake listens either on a Unix socket file or a TCP port and accepts, refuses with a
  // message, or never answers; all live until the test ends.
  const FakeXServer wayland(runtime.File("wayland-7"), Answer::kAccept);
  const FakeXServer x7(x11.File("X7"), Answer::kAccept);
  const FakeXServer x5(x11.File("X5"), Answer::kRefuse, "No protocol specified");
  const FakeXServer x6(x11.File("X6"), Answer::kNever);
  const FakeXServer tcp77(6077, Answer::kNever);
  const FakeXServer tcp78(6078, Answer::kRefuse, "Authorization required, but no authorization protocol specified\n");
  const FakeXServer tcp79(6079, Answer::kAccept);
  // Stale sockets are files with no server behind them, so a connect fails rather than waits.
  testsupport::LeaveStaleSocket(runtime.File("wayland-8"));
  testsupport::LeaveStaleSocket(x11.File("X8"));
  testsupport::WriteFile(runtime.File("wayland-9"), "");  // not a socket at all

  struct Row {
    const char* platform;
    const char* wayland;
    const char* x11;
    DisplayState state;
    const char* reason;
  };
  // ":7", ":7.0" and "unix:7" all reach the X7 socket in the x11 directory. A host and display
  // number reach TCP port 6000 plus the number, so ":77" goes to 6077. With QT_QPA_PLATFORM set to
  // "xcb", the X display is checked and a working Wayland socket does not help. With "wayland", a
  // dead Wayland socket gives kNone although :7 would answer.
  const Row rows[] = {
      {"", "", "", DisplayState::kNone, ""},
      {"offscreen", "", "", DisplayState::kUsable, ""},
      {"", "wayland-7", "", DisplayState::kUsable, ""},
      {"", "wayland-8", "", DisplayState::kNone, ""},  // a server that died
      {"", "wayland-9", "", DisplayState::kNone, ""},
      {"", "wayland-6", "", DisplayState::kNone, ""},  // a stale name
      {"", "", ":7", DisplayState::kUsable, ""},
      {"", "", ":7.0", DisplayState::kUsable, ""},
      {"", "", "unix:7", DisplayState::kUsable, ""},
      {"", "", ":8", DisplayState::kNone, ""},
      {"", "", ":987", DisplayState::kNone, ""},  // no such local X server
      {"", "", ":5", DisplayState::kRefused, "No protocol specified"},
      {"", "", ":6", DisplayState::kSilent, ""},
      {"xcb", "", ":8", DisplayState::kNone, ""},  // Qt asked for X explicitly: still checked
      {"xcb", "", ":7", DisplayState::kUsable, ""},
      {"xcb", "wayland-7", ":5", DisplayState::kRefused, "No protocol specified"},
      {"wayland", "wayland-8", ":7", DisplayState::kNone, ""},
      {"", "", "nonsense", DisplayState::kNone, ""},
      {"", "", "127.0.0.1:59", DisplayState::kNone, ""},  // nothing listens on port 6059
      {"", "", "127.0.0.1:77", DisplayState::kSilent, ""},
      {"", "", "localhost:78.0", DisplayState::kRefused,
       "Authorization required, but no authorization protocol specified"},
      {"", "", "127.0.0.1:79", DisplayState::kUsable, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.platform) + "|" + row.wayland + "|" + row.x11);
    // Each row sets all five variables and restores them when the row's scope ends, so no row sees
    // another's values. XAUTHORITY names a file in the x11 directory that nothing writes.
    const testsupport::ScopedEnvironment environment{{"XDG_RUNTIME_DIR", runtime.Path().c_str()},
                                                     {"XAUTHORITY", x11.File("no-cookies").c_str()},
                                                     {"QT_QPA_PLATFORM", row.platform},
                                                     {"WAYLAND_DISPLAY", row.wayland},
                                                     {"DISPLAY", row.x11}};
    // The x11 directory stands in for the place where local X sockets are looked up, which is how
    // ":7" finds the fake X7.
    const DisplayCheck check = CheckDisplay(kBound, x11.Path());
    EXPECT_EQ(check.state, row.state);
    // The tcp78 fake sends its message with a trailing newline, and the expected reason has none,
    // so the reason comes back without it.
    EXPECT_EQ(check.reason, row.reason);
  }
}

TEST(DisplayProbeTest, TheLineSaysWhatIsWrongAndPointsAtHeadless) {
  struct Row {
    DisplayCheck check;
    const char* line;
  };
  // The check fields are state, display name, reason and the wait bound. The bound is printed in
  // seconds when it is 5000 ms and in milliseconds when it is 300. An empty reason drops the
  // parenthesis.
  const Row rows[] = {
      {{DisplayState::kNone, "", "", {}},
       "tidewell: no display for the window (DISPLAY and WAYLAND_DISPLAY name none that answers); "
       "run tidewell --headless to send without a window"},
      {{DisplayState::kRefused, ":0", "No protocol specified", {}},
       "tidewell: the display :0 refused the window (No protocol specified); run tidewell --headless "
       "to send without a window"},
      {{DisplayState::kRefused, ":0", "", {}},
       "tidewell: the display :0 refused the window; run tidewell --headless to send without a window"},
      {{DisplayState::kSilent, "host:3", "", std::chrono::milliseconds(5000)},
       "tidewell: the display host:3 did not answer within 5 s; run tidewell --headless to send "
       "without a window"},
      {{DisplayState::kSilent, ":6", "", std::chrono::milliseconds(300)},
       "tidewell: the display :6 did not answer within 300 ms; run tidewell --headless to send "
       "without a window"},
  };
  for (const Row& row : rows) EXPECT_EQ(DescribeUnusableDisplay("tidewell", row.check), row.line);
}

}  // namespace
}  // namespace uikit
