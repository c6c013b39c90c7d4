// The senders as services: the headless modes and the monitor load no GUI
// library, an early SIGHUP is survived, and the window mode is a program of
// its own that the senders start.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/files/UniqueFd.h"
#include "tools/stb-monitor/stbmon/StreamMonitor.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FakeXServer.h"
#include "tests/support/GroupReceiver.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WaitUntil.h"

namespace {

using namespace std::chrono_literals;
using testsupport::ChildProcess;
using testsupport::TempDir;
using testsupport::WaitUntil;

const std::string kPlakor = PLAKOR_BINARY;
const std::string kTidewell = TIDEWELL_BINARY;
const std::string kMonitor = STB_MONITOR_BINARY;
const std::string kSample = SAMPLE_DIR;

void CopySample(const TempDir& dir) {
  for (const char* part : {"plakor", "tidewell"}) {
    std::filesystem::copy(kSample + "/" + part, dir.Path(), std::filesystem::copy_options::recursive);
  }
}

const std::string& BinaryOf(const std::string& program) { return program == "plakor" ? kPlakor : kTidewell; }

std::string ProcFile(pid_t pid, const char* name) {
  return "/proc/" + std::to_string(pid) + "/" + name;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The shared objects of the GUI stack: Qt, X11 and its transport, EGL and
// GL, D-Bus.
bool IsGuiLibrary(const std::string& file) {
  for (const char* prefix : {"libQt", "libX11", "libxcb", "libEGL", "libGL", "libdbus"}) {
    if (file.starts_with(prefix)) return true;
  }
  return false;
}

// The GUI libraries mapped into `pid`, one per line; empty when none.
std::string GuiLibrariesMapped(pid_t pid) {
  std::ifstream maps(ProcFile(pid, "maps"));
  std::string found;
  for (std::string line; std::getline(maps, line);) {
    const std::size_t slash = line.rfind('/');
    if (slash == std::string::npos) continue;
    const std::string file = line.substr(slash + 1);
    if (IsGuiLibrary(file) && found.find(file) == std::string::npos) found += file + "\n";
  }
  return found;
}

// Blocked opening a FIFO whose other end no one has opened yet: the
// process is past its loading and waits for the test.
bool WaitsOnFifo(pid_t pid) { return ReadText(ProcFile(pid, "wchan")) == "wait_for_partner"; }

struct Mode {
  std::string name;
  std::string binary;
  std::vector<std::string> args;
};

TEST(ServiceProcessTest, HeadlessModesAndTheMonitorMapNoGuiLibrary) {
  TempDir dir("service-process");
  CopySample(dir);
  const std::string fifo = dir.File("stream.fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

  // The senders: once they run (their first line), everything is loaded.
  for (const Mode& mode : {Mode{"plakor --headless", kPlakor, {"--headless", "--data-dir", dir.Path()}},
                           Mode{"tidewell --headless", kTidewell, {"--headless", "--data-dir", dir.Path()}}}) {
    SCOPED_TRACE(mode.name);
    ChildProcess child(mode.binary, mode.args);
    ASSERT_TRUE(child.ReadLine()) << child.Err();
    EXPECT_EQ(GuiLibrariesMapped(child.Pid()), "");
    child.Signal(SIGTERM);
    EXPECT_EQ(child.WaitExit(), 0) << child.Err();
  }

  // The dumps and the monitor's file reader: held at the FIFO, then let go.
  for (const Mode& mode : {Mode{"plakor --dump-ts", kPlakor, {"--dump-ts", fifo, "--data-dir", dir.Path()}},
                           Mode{"tidewell --dump-ts", kTidewell, {"--dump-ts", fifo, "--data-dir", dir.Path()}},
                           Mode{"stb-monitor --file", kMonitor, {"--file", fifo}}}) {
    SCOPED_TRACE(mode.name);
    ChildProcess child(mode.binary, mode.args);
    ASSERT_TRUE(WaitUntil([&] { return WaitsOnFifo(child.Pid()); })) << child.Err();
    EXPECT_EQ(GuiLibrariesMapped(child.Pid()), "");
    const bool reads = mode.binary != kMonitor;
    files::UniqueFd end(::open(fifo.c_str(), (reads ? O_RDONLY : O_WRONLY) | O_CLOEXEC));
    ASSERT_TRUE(end.Valid());
    if (reads) {
      char buffer[65536];
      while (::read(end.Get(), buffer, sizeof buffer) > 0) {
      }
    }
    end.Close();
    EXPECT_EQ(child.WaitExit(), 0) << child.Err();
  }
}

std::string ExecutableOf(pid_t pid) {
  std::error_code ec;
  return std::filesystem::read_symlink(ProcFile(pid, "exe"), ec).string();
}

// Time the process has spent on a processor, by the scheduler's count.
std::chrono::nanoseconds TimeOnCpu(pid_t pid) {
  std::ifstream in(ProcFile(pid, "schedstat"));
  long long nanoseconds = 0;
  in >> nanoseconds;
  return std::chrono::nanoseconds(nanoseconds);
}

// Asleep in the program's own code (the loader never sleeps interruptibly).
bool Sleeping(pid_t pid) {
  const std::string stat = ReadText(ProcFile(pid, "stat"));
  const std::size_t end = stat.rfind(')');
  return end != std::string::npos && stat.compare(end + 1, 3, " S ") == 0;
}

// Whether the process's main thread holds SIGHUP blocked (SigBlk of its
// status): from then on a SIGHUP waits for the program's own handling.
bool BlocksSighup(pid_t pid) {
  std::ifstream in(ProcFile(pid, "status"));
  std::string line;
  while (std::getline(in, line)) {
    if (!line.starts_with("SigBlk:")) continue;
    const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
    return (mask >> (SIGHUP - 1) & 1U) != 0;
  }
  return false;
}

// A sanitizer's runtime starts before any code of the program (tens of
// milliseconds); there the moment is taken once the program idles in its own
// code.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// systemd may send the reload as soon as the process exists: a SIGHUP 10 ms
// after the exec must be a reload, never the end of the service. Only the
// dynamic loader runs before the signals are blocked. On a loaded machine
// the loader alone may take longer than that, on a processor or waiting for
// one; how soon the block comes is a matter of speed, so the SIGHUP goes once
// the 10 ms are counted in the child's own time and the block is in place.
TEST(ServiceProcessTest, AnEarlySighupIsSurvivedByBothSenders) {
  TempDir dir("service-process");
  CopySample(dir);
  constexpr int kRounds = 5;
  for (const std::string& binary : {kPlakor, kTidewell}) {
    for (int round = 0; round < kRounds; ++round) {
      SCOPED_TRACE(binary + ", round " + std::to_string(round));
      ChildProcess child(binary, {"--headless", "--data-dir", dir.Path()});
      ASSERT_TRUE(WaitUntil([&] { return ExecutableOf(child.Pid()) == binary; }));
      std::this_thread::sleep_for(10ms);  // the moment under test, not a wait
      ASSERT_TRUE(WaitUntil([&] {
        return (!kSanitized && TimeOnCpu(child.Pid()) >= 10ms && BlocksSighup(child.Pid())) ||
               Sleeping(child.Pid());
      }));
      child.Signal(SIGHUP);
      ASSERT_TRUE(child.ReadLine()) << child.Err();  // it runs on
      child.Signal(SIGTERM);
      EXPECT_EQ(child.WaitExit(), 0) << child.Err();
    }
  }
}

// --follow: a changed file is read again by itself, once, after the burst.
TEST(ServiceProcessTest, FollowingSendersReloadWhenTheirFilesChange) {
  TempDir dir("service-process");
  CopySample(dir);
  ChildProcess plakor(kPlakor, {"--headless", "--follow", "--data-dir", dir.Path()});
  ChildProcess tidewell(kTidewell, {"--headless", "--follow", "--data-dir", dir.Path()});
  ASSERT_TRUE(plakor.WaitForLine("Start running advertise ...")) << plakor.Err();
  ASSERT_TRUE(tidewell.ReadLine()) << tidewell.Err();

  const std::string channels = ReadText(dir.File("config.txt"));
  for (int save = 0; save < 3; ++save) testsupport::WriteFile(dir.File("config.txt"), channels);
  EXPECT_TRUE(tidewell.WaitForLine(dir.File("config.txt") + " changed; reading it again"))
      << tidewell.Err();
  const std::string picture = ReadText(dir.File("osd.gif"));  // named by ad 3
  testsupport::WriteFile(dir.File("osd.gif"), picture);
  EXPECT_TRUE(plakor.WaitForLine("The data files changed; reading them again")) << plakor.Err();
  EXPECT_TRUE(plakor.WaitForLine(
      "Reloading: the ads on the air stay until the new ones are built")) << plakor.Err();

  plakor.Signal(SIGTERM);
  tidewell.Signal(SIGTERM);
  EXPECT_EQ(plakor.WaitExit(), 0);
  EXPECT_EQ(tidewell.WaitExit(), 0);
  const std::string reloads = "changed; reading it again";
  std::size_t count = 0;
  for (std::size_t at = tidewell.Out().find(reloads); at != std::string::npos;
       at = tidewell.Out().find(reloads, at + 1))
    ++count;
  EXPECT_EQ(count, 1u) << "three saves in a burst, one reload";
}

// The channel table on the air, once it carries a channel named `name`;
// nullopt when none did within the bound.
std::optional<stbmon::ChannelTable> ChannelTableNaming(testsupport::GroupReceiver& receiver,
                                                       std::string_view name) {
  stbmon::StreamMonitor monitor;
  const auto end = std::chrono::steady_clock::now() + testsupport::kHangGuard;
  while (std::chrono::steady_clock::now() < end) {
    const std::vector<std::uint8_t> datagram = receiver.Receive(100ms);
    if (datagram.empty()) continue;
    monitor.FeedDatagram(datagram, 0);
    if (!monitor.Channels()) continue;
    for (const stbmon::ChannelEntry& channel : monitor.Channels()->Channels()) {
      if (std::string_view(reinterpret_cast<const char*>(channel.name.data()), channel.name.size()) == name)
        return monitor.Channels();
    }
  }
  return std::nullopt;
}

// A hand edit of config.txt that leaves its @version as it was still
// reaches the boxes as a new version of the table.
TEST(ServiceProcessTest, AFollowedEditGoesOnTheAirUnderANewVersion) {
  TempDir dir("service-process");
  CopySample(dir);
  testsupport::GroupReceiver receiver("224.1.1.1", 10001);
  ASSERT_TRUE(receiver.Ready());
  ChildProcess tidewell(kTidewell, {"--headless", "--follow", "--data-dir", dir.Path()});
  const auto before = ChannelTableNaming(receiver, "CCTV-1 \xD7\xDB\xBA\xCF");
  ASSERT_TRUE(before.has_value()) << tidewell.Err();

  std::string channels = ReadText(dir.File("config.txt"));
  const std::size_t at = channels.find("CCTV-1");
  ASSERT_NE(at, std::string::npos);
  channels.replace(at, 6, "NEWS-1");
  testsupport::WriteFile(dir.File("config.txt"), channels);

  const auto after = ChannelTableNaming(receiver, "NEWS-1 \xD7\xDB\xBA\xCF");
  ASSERT_TRUE(after.has_value()) << tidewell.Out() << tidewell.Err();
  EXPECT_NE(after->version, before->version);
  tidewell.Signal(SIGTERM);
  EXPECT_EQ(tidewell.WaitExit(), 0);
}

// `--data-dir current` with `current` switched to a new release folder: both
// senders follow it, the new release goes on the air, and the guard moves
// with it, so no second sender can start on the new folder.
TEST(ServiceProcessTest, FollowingSendersGoWithAReleaseSwitchOfTheirFolder) {
  TempDir dir("service-process");
  for (const char* release : {"rel-1", "rel-2"}) {
    ASSERT_TRUE(std::filesystem::create_directory(dir.File(release)));
    for (const char* part : {"plakor", "tidewell"})
      std::filesystem::copy(kSample + "/" + part, dir.File(release), std::filesystem::copy_options::recursive);
  }
  std::string channels = ReadText(dir.File("rel-2/config.txt"));
  const std::size_t at = channels.find("CCTV-1");
  ASSERT_NE(at, std::string::npos);
  channels.replace(at, 6, "NEWS-1");
  testsupport::WriteFile(dir.File("rel-2/config.txt"), channels);
  ASSERT_EQ(::symlink("rel-1", dir.File("current").c_str()), 0);

  testsupport::GroupReceiver receiver("224.1.1.1", 10001);
  ASSERT_TRUE(receiver.Ready());
  ChildProcess plakor(kPlakor, {"--headless", "--follow", "--data-dir", dir.File("current")});
  ChildProcess tidewell(kTidewell, {"--headless", "--follow", "--data-dir", dir.File("current")});
  ASSERT_TRUE(ChannelTableNaming(receiver, "CCTV-1 \xD7\xDB\xBA\xCF").has_value()) << tidewell.Err();
  ASSERT_TRUE(plakor.WaitForLine("Start running advertise ...")) << plakor.Err();

  // As `ln -sfn rel-2 current` does it: a new link renamed over the old.
  ASSERT_EQ(::symlink("rel-2", dir.File(".current.new").c_str()), 0);
  ASSERT_EQ(::rename(dir.File(".current.new").c_str(), dir.File("current").c_str()), 0);

  EXPECT_TRUE(ChannelTableNaming(receiver, "NEWS-1 \xD7\xDB\xBA\xCF").has_value())
      << tidewell.Out() << tidewell.Err();
  EXPECT_TRUE(plakor.WaitForLine("The data files changed; reading them again")) << plakor.Err();
  EXPECT_TRUE(plakor.WaitForLine("Reloading: the ads on the air stay until the new ones are built"))
      << plakor.Err();
  for (const std::string program : {"plakor", "tidewell"}) {
    SCOPED_TRACE(program);
    std::string err;
    const std::optional<int> second = testsupport::RunToEnd(
        BinaryOf(program), {"--headless", "--data-dir", dir.File("rel-2")},
        nullptr, &err);
    EXPECT_EQ(second, 1) << err;
    EXPECT_NE(err.find("another " + program + " already uses the data folder " + dir.File("rel-2")),
              std::string::npos)
        << err;
  }
  plakor.Signal(SIGTERM);
  tidewell.Signal(SIGTERM);
  EXPECT_EQ(plakor.WaitExit(), 0) << plakor.Err();
  EXPECT_EQ(tidewell.WaitExit(), 0) << tidewell.Err();
}

// Whoever may write the data folder may plant links where the senders keep
// their own files; a sender run as root must never write their targets
// (private stand-ins for system files here). It names each link and still
// guards the folder (locked whole, which keeps the other program out too,
// with the reason); with its record of what was sent a link, it cannot know
// the version on the air and sends nothing until the link is gone.
TEST(ServiceProcessTest, ASenderNeverWritesThroughALinkPlantedInItsFolder) {
  struct Case {
    std::string program;
    std::vector<std::string> links;
    std::string other;
  };
  const Case cases[] = {{"plakor", {".plakor.sent", ".plakor.lock"}, "tidewell"},
                        {"tidewell", {".tidewell.lock"}, "plakor"}};
  const std::string original = "root:x:0:0:root:/root:/bin/bash\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    TempDir dir("service-process");
    TempDir system("service-process-system");
    CopySample(dir);
    for (const std::string& own : c.links) {
      testsupport::WriteFile(system.File(own), original);
      ASSERT_EQ(::symlink(system.File(own).c_str(), dir.File(own).c_str()), 0);
    }
    ChildProcess sender(BinaryOf(c.program), {"--headless", "--data-dir", dir.Path()});
    ASSERT_TRUE(sender.ReadLine()) << sender.Err();
    for (const std::string& own : c.links)
      EXPECT_TRUE(sender.WaitForErr(dir.File(own) + " is a symbolic link")) << sender.Err();

    for (const std::string& second : {c.program, c.other}) {
      std::string err;
      EXPECT_EQ(testsupport::RunToEnd(BinaryOf(second), {"--headless", "--data-dir", dir.Path()},
                                      nullptr, &err),
                1)
          << second << ": " << err;
      EXPECT_NE(err.find("data folder " + dir.Path()), std::string::npos) << err;
    }
    sender.Signal(SIGTERM);
    EXPECT_EQ(sender.WaitExit(), 0) << sender.Err();
    for (const std::string& own : c.links) {
      EXPECT_EQ(ReadText(system.File(own)), original) << own;
      EXPECT_TRUE(std::filesystem::is_symlink(dir.File(own))) << own;
    }
  }
}

#ifdef PROGRAMS_HAVE_WINDOWS
// A copy of the sample data for windows on Qt's offscreen platform, their
// stored settings in a folder of the test's own.
struct SampleForWindows {
  SampleForWindows() { CopySample(dir); }
  TempDir dir{"service-process"};
  TempDir config{"service-process-config"};
  testsupport::ScopedEnvironment environment{{"QT_QPA_PLATFORM", "offscreen"},
                                             {"XDG_CONFIG_HOME", config.Path().c_str()}};
};

// Waits until a window of `program` holds the folder's editor lock.
bool WaitForEditorLock(const TempDir& dir, const std::string& program) {
  const std::string editorLock = dir.File("." + program + ".editor.lock");
  return WaitUntil([&] {
    const files::UniqueFd file(::open(editorLock.c_str(), O_RDONLY | O_CLOEXEC));
    return file.Valid() && ::flock(file.Get(), LOCK_EX | LOCK_NB) != 0;
  });
}

// Ends `process` as a service manager does; it must exit with `code`.
void ExpectStopsWith(ChildProcess& process, int code) {
  process.Signal(SIGTERM);
  EXPECT_EQ(process.WaitExit(), code) << process.Err();
}

// A window opened while a service sends the folder only edits: it runs
// beside the service; a second window is refused.
TEST(ServiceProcessTest, AWindowOpenedWhileAServiceSendsOnlyEdits) {
  const SampleForWindows sample;
  const TempDir& dir = sample.dir;
  for (const std::string& program : {std::string("plakor"), std::string("tidewell")}) {
    SCOPED_TRACE(program);
    const std::string& binary = BinaryOf(program);
    ChildProcess service(binary, {"--headless", "--data-dir", dir.Path()});
    ASSERT_TRUE(service.ReadLine()) << service.Err();
    ChildProcess window(binary, {"--data-dir", dir.Path()});
    ASSERT_TRUE(WaitForEditorLock(dir, program)) << window.Err();
    std::string err;
    const std::string refusal = program + ": another " + program + " already uses the data folder " +
                                dir.Path() + "/ for editing";
    EXPECT_EQ(testsupport::RunRefusedWindow(binary, {"--data-dir", dir.Path()}, refusal, &err), 1)
        << err;
    ExpectStopsWith(window, 0);
    ExpectStopsWith(service, 0);
  }
}

// Run with no mode, the sender becomes its window program (same process,
// so service managers and signals still reach it).
TEST(ServiceProcessTest, TheWindowModeStartsTheWindowProgram) {
  const SampleForWindows sample;
  const TempDir& dir = sample.dir;
  for (const std::string& program : {std::string("plakor"), std::string("tidewell")}) {
    SCOPED_TRACE(program);
    ChildProcess window(BinaryOf(program), {"--data-dir", dir.Path()});
    ASSERT_TRUE(WaitUntil([&] { return !GuiLibrariesMapped(window.Pid()).empty(); })) << window.Err();
    EXPECT_EQ(std::filesystem::path(ExecutableOf(window.Pid())).filename(), program + "-window");
    window.Signal(SIGHUP);  // a reload, as in the headless mode
    ExpectStopsWith(window, 0);
  }
}

// Both window programs start the same way: a display that refuses is said
// with the way to run without a window, never Qt's abort.
TEST(ServiceProcessTest, AWindowOnARefusingDisplayPointsAtHeadless) {
  TempDir dir("service-process");
  CopySample(dir);
  const testsupport::FakeXServer refusing(6083, testsupport::FakeXServer::Answer::kRefuse,
                                          "No protocol specified");
  const testsupport::ScopedEnvironment display{
      {"QT_QPA_PLATFORM", nullptr}, {"WAYLAND_DISPLAY", nullptr}, {"DISPLAY", "127.0.0.1:83"}};
  for (const std::string& program : {std::string("plakor"), std::string("tidewell")}) {
    SCOPED_TRACE(program);
    std::string out;
    std::string err;
    EXPECT_EQ(testsupport::RunToEnd(BinaryOf(program),
                                    {"--data-dir", dir.Path()}, &out, &err),
              1);
    EXPECT_EQ(err, program + ": the display 127.0.0.1:83 refused the window (No protocol specified); run " +
                       program + " --headless to send without a window\n");
    EXPECT_EQ(out, "");
  }
}

// Waiting in its event loop: a window program showing its window or a box.
bool WaitsForEvents(pid_t pid) {
  return ReadText(ProcFile(pid, "wchan")).find("poll") != std::string::npos;
}

// A window refused because another window edits the folder says so on
// stderr and in a message box that stays until it is closed (here by
// SIGTERM), for an operator who sees no terminal.
TEST(ServiceProcessTest, ARefusedWindowKeepsItsMessageBoxUntilClosed) {
  const SampleForWindows sample;
  const TempDir& dir = sample.dir;
  for (const std::string& program : {std::string("plakor"), std::string("tidewell")}) {
    SCOPED_TRACE(program);
    const std::string& binary = BinaryOf(program);
    ChildProcess first(binary, {"--data-dir", dir.Path()});
    ASSERT_TRUE(WaitForEditorLock(dir, program)) << first.Err();
    ChildProcess second(binary, {"--data-dir", dir.Path()});
    ASSERT_TRUE(second.WaitForErr(program + ": another " + program + " already uses the data folder "))
        << second.Err();
    EXPECT_TRUE(WaitUntil([&] { return WaitsForEvents(second.Pid()); })) << second.Err();
    ExpectStopsWith(second, 1);
    ExpectStopsWith(first, 0);
  }
}

// A copy of the sender without its window program beside it (and none
// installed) says in one line what to do.
TEST(ServiceProcessTest, WithoutTheWindowProgramTheSenderNamesThePackage) {
  TempDir dir("service-process");
  for (const std::string& binary : {kPlakor, kTidewell}) {
    const std::string name = std::filesystem::path(binary).filename().string();
    if (std::filesystem::exists(std::string(INSTALLED_WINDOW_DIR) + "/" + name + "-window"))
      GTEST_SKIP() << "a window program is installed on this machine";
    const std::string lone = dir.File(name);
    std::filesystem::copy_file(binary, lone);
    std::string out;
    std::string err;
    EXPECT_EQ(testsupport::RunToEnd(lone, {"--data-dir", dir.Path()}, &out, &err), 1);
    EXPECT_EQ(err, name + ": the window is not installed (package headend-gui); run " + name +
                       " --headless to send without a window\n");
    EXPECT_EQ(out, "");
  }
}
#endif

}  // namespace
