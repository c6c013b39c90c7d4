// The window program as a process: signals, a second window on the folder
// and no display.
#include "tests/tidewell/ui/TidewellDialogFixture.h"

namespace tidewell::ui {
namespace {

TEST(TidewellWindowProgramTest, TermEndsTheProcessWhileAMessageBoxIsOpen) {
  testsupport::TempDir dir("tidewell_ui_term");
  // A file that cannot be read: the window opens with a message box up.
  test::WriteFile(dir.File("config.txt"), "not a channel list\r\n");
  testsupport::ChildProcess child(TIDEWELL_BINARY, {"--data-dir", dir.Path()});
  ASSERT_TRUE(child.Started());
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return std::filesystem::exists(dir.File(".tidewell.lock")); }, kWaitMs));
  child.Signal(SIGTERM);
  EXPECT_EQ(child.WaitExit(std::chrono::milliseconds(kWaitMs)), 0);
}

TEST(TidewellWindowProgramTest, ASecondWindowOnTheFolderShowsItsRefusal) {
  testsupport::TempDir dir("tidewell_ui_second");
  test::WriteFile(dir.File("config.txt"), test::ChannelListText({MakeEntry(1, "A")}));
  testsupport::ChildProcess first(TIDEWELL_BINARY, {"--data-dir", dir.Path()});
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return std::filesystem::exists(dir.File(".tidewell.lock")); }, kWaitMs));
  // The lock file exists before it is locked: wait for the first window to
  // hold it (the second one is refused only then).
  std::optional<testsupport::ChildProcess> second;
  std::string err;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        second.emplace(TIDEWELL_BINARY, std::vector<std::string>{"--data-dir", dir.Path()});
        if (second->WaitForErr("tidewell: ", std::chrono::milliseconds(kWaitMs))) return true;
        second->Signal(SIGTERM);
        second->WaitExit();
        return false;
      },
      kWaitMs));
  // Said on stderr and in a message box, which keeps the process until the
  // operator (here SIGTERM) closes it.
  EXPECT_EQ(second->WaitExit(std::chrono::milliseconds(200)), std::nullopt) << second->Err();
  second->Signal(SIGTERM);
  EXPECT_EQ(second->WaitExit(std::chrono::milliseconds(kWaitMs)), 1);
  first.Signal(SIGTERM);
  EXPECT_EQ(first.WaitExit(std::chrono::milliseconds(kWaitMs)), 0);
}

// A display that is not there, or that no server answers, is said with the
// way to run without a window, never an abort.
TEST(TidewellWindowProgramTest, WithoutADisplayPointsAtHeadless) {
  testsupport::TempDir dir("tidewell_ui_nodisplay");
  testsupport::TempDir runtime("tidewell_ui_runtime");
  const char* names[] = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR"};
  std::vector<std::pair<std::string, std::string>> saved;
  for (const char* name : names)
    if (const char* value = std::getenv(name)) saved.emplace_back(name, value);
  struct Case {
    const char* what;
    const char* display;
    const char* wayland;
  };
  const Case cases[] = {
      {"none named", nullptr, nullptr},
      {"an X display no server answers", ":77", nullptr},
      {"a Wayland socket that is not there", nullptr, "wayland-77"},
  };
  for (const Case& c : cases) {
    for (const char* name : names) unsetenv(name);
    setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);
    if (c.display != nullptr) setenv("DISPLAY", c.display, 1);
    if (c.wayland != nullptr) setenv("WAYLAND_DISPLAY", c.wayland, 1);
    std::string out;
    std::string err;
    const auto code = testsupport::RunToEnd(TIDEWELL_BINARY, {"--data-dir", dir.Path()}, &out, &err);
    EXPECT_EQ(code, 1) << c.what;
    EXPECT_EQ(err,
              "tidewell: no display for the window (DISPLAY and WAYLAND_DISPLAY name none that "
              "answers); run tidewell --headless to send without a window\n")
        << c.what;
  }
  for (const char* name : names) unsetenv(name);
  for (const auto& [name, value] : saved) setenv(name.c_str(), value.c_str(), 1);
}

}  // namespace
}  // namespace tidewell::ui
