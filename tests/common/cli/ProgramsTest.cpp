// plakor, tidewell and stb-monitor run as an operator runs them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <optional>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/files/UniqueFd.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FakeXServer.h"
#include "tests/support/GroupReceiver.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TsSections.h"
#include "tests/support/WaitUntil.h"

namespace {

using namespace std::chrono_literals;
using testsupport::ChildProcess;
using testsupport::RunToEnd;
using testsupport::ScopedEnvironment;
using testsupport::TempDir;

const std::string kPlakor = PLAKOR_BINARY;
const std::string kTidewell = TIDEWELL_BINARY;
const std::string kMonitor = STB_MONITOR_BINARY;
const std::string kSample = SAMPLE_DIR;

struct Program {
  std::string name;
  std::string binary;
};
const Program kPrograms[] = {{"plakor", kPlakor}, {"tidewell", kTidewell}, {"stb-monitor", kMonitor}};

struct ProgramRun {
  std::optional<int> code;
  std::string out;
  std::string err;
};

ProgramRun RunProgram(const std::string& binary, const std::vector<std::string>& args) {
  ProgramRun run;
  run.code = RunToEnd(binary, args, &run.out, &run.err);
  return run;
}

std::string TryHelp(const std::string& program) { return "Try '" + program + " --help'.\n"; }

// The sample data of both senders in one folder of their own (the lock and
// the stale-file cleanup touch the folder).
void CopySample(const TempDir& dir) {
  namespace stdfs = std::filesystem;
  for (const char* part : {"plakor", "tidewell"}) {
    stdfs::copy(kSample + "/" + part, dir.Path(), stdfs::copy_options::recursive);
  }
}

TEST(ProgramsTest, OneCommandLineStyle) {
  for (const Program& p : kPrograms) {
    SCOPED_TRACE(p.name);
    ProgramRun run = RunProgram(p.binary, {"--bogus"});
    EXPECT_EQ(run.code, 2);
    EXPECT_EQ(run.err, p.name + ": unknown option '--bogus'\n" + TryHelp(p.name));
    EXPECT_EQ(run.out, "");

    run = RunProgram(p.binary, {"--bogus=1"});
    EXPECT_EQ(run.err, p.name + ": unknown option '--bogus'\n" + TryHelp(p.name));

    run = RunProgram(p.binary, {"--help"});
    EXPECT_EQ(run.code, 0);
    EXPECT_TRUE(run.out.starts_with("usage: " + p.name + " ")) << run.out;
    EXPECT_EQ(run.err, "");
    if (p.name == "plakor") {
      // A reload keeps the air: nothing says it stops and starts.
      EXPECT_NE(run.out.find("SIGHUP reads the file and the pictures afresh with no gap"), std::string::npos);
      EXPECT_NE(run.out.find("SIGHUP reloads as --headless"), std::string::npos);
      EXPECT_EQ(run.out.find("stops and starts"), std::string::npos);
    }

    run = RunProgram(p.binary, {"--version"});
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1) << run.out;
    EXPECT_EQ(run.err, "");

    const std::string valueOption = p.name == "stb-monitor" ? "--file" : "--data-dir";
    run = RunProgram(p.binary, {valueOption});
    EXPECT_EQ(run.code, 2);
    EXPECT_EQ(run.err,
              p.name + ": option '" + valueOption + "' needs a value\n" + TryHelp(p.name));
  }
}

TEST(ProgramsTest, AdapterIsAnAddressOrDefault) {
  for (const Program& p : {kPrograms[0], kPrograms[1]}) {
    for (const std::string bad : {"eth0", "1.2.3", "", "default", "1.2.3.4 "}) {
      SCOPED_TRACE(p.name + " --adapter '" + bad + "'");
      const ProgramRun run = RunProgram(p.binary, {"--headless", "--adapter=" + bad});
      EXPECT_EQ(run.code, 2);
      EXPECT_EQ(run.err, p.name + ": --adapter: '" + bad +
                             "' is neither an IPv4 address nor Default\n" + TryHelp(p.name));
    }
  }
}

TEST(ProgramsTest, VersionIsOneLineOfOneFormat) {
  const std::pair<const Program*, std::string> expected[] = {
      {&kPrograms[0], "plakor (headend) 1.1.0, window V1.07\n"},
      {&kPrograms[1], "tidewell (headend) 1.1.0, window V3.12\n"},
      {&kPrograms[2], "stb-monitor (headend) 1.1.0\n"},
  };
  for (const auto& [program, line] : expected) {
    const ProgramRun run = RunProgram(program->binary, {"--version"});
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.out, line);
  }
}

// "--" ends the options in every program; none takes other arguments.
TEST(ProgramsTest, DoubleDashEndsTheOptions) {
  for (const Program& p : kPrograms) {
    SCOPED_TRACE(p.name);
    ProgramRun run = RunProgram(p.binary, {"--version", "--"});
    EXPECT_EQ(run.code, 0);
    run = RunProgram(p.binary, {"--", "--version"});
    EXPECT_EQ(run.code, 2);
    EXPECT_EQ(run.err, p.name + ": unexpected argument '--version'\n" + TryHelp(p.name));
  }
}

// One rule for both senders: a dump sends nothing, so an adapter there is
// refused as a bad command line.
TEST(ProgramsTest, AdapterGoesWithHeadlessOnly) {
  for (const Program& p : {kPrograms[0], kPrograms[1]}) {
    const ProgramRun run =
        RunProgram(p.binary, {"--dump-ts", "/nonexistent/x.ts", "--adapter", "127.0.0.1"});
    EXPECT_EQ(run.code, 2) << p.name;
    EXPECT_EQ(run.err, p.name + ": --adapter goes with --headless only\n" + TryHelp(p.name));
  }
}

// What the operator named explicitly and this machine cannot give stops
// the program at once, with exit status 1 and one line on stderr.
TEST(ProgramsTest, ExplicitSettingsThatCannotBeHonouredStopTheProgram) {
  TempDir dir("programs-cli");
  CopySample(dir);
  const std::string missing = dir.File("missing");
  const std::string notAFolder = dir.File("config.txt");
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  const Case cases[] = {
      {{"--headless", "--data-dir", dir.Path(), "--adapter", "10.9.9.9"},
       "--adapter 10.9.9.9: cannot send from this address: Cannot assign requested address (no "
       "interface of this machine has it)"},
      {{"--headless", "--data-dir", missing}, "--data-dir " + missing + ": No such file or directory"},
      {{"--dump-ts", dir.File("out.ts"), "--data-dir", missing},
       "--data-dir " + missing + ": No such file or directory"},
      {{"--headless", "--data-dir", notAFolder}, "--data-dir " + notAFolder + ": Not a directory"},
  };
  for (const Program& p : {kPrograms[0], kPrograms[1]}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(p.name + " " + testing::PrintToString(c.args));
      const ProgramRun run = RunProgram(p.binary, c.args);
      EXPECT_EQ(run.code, 1);
      EXPECT_EQ(run.err, p.name + ": " + c.error + "\n");
      EXPECT_EQ(run.out, "");
    }
  }
  EXPECT_FALSE(std::filesystem::exists(dir.File("out.ts")));
  EXPECT_FALSE(std::filesystem::exists(missing));

  // An empty folder name is no folder: a bad command line.
  for (const Program& p : {kPrograms[0], kPrograms[1]}) {
    const ProgramRun run = RunProgram(p.binary, {"--headless", "--data-dir="});
    EXPECT_EQ(run.code, 2);
    EXPECT_EQ(run.err, p.name + ": --data-dir: needs a folder name\n" + TryHelp(p.name));
  }
}

// A dump prints nothing on stdout but the stream it was asked for, and ends
// with one summary line on stderr; "-" is stdout for the senders and stdin
// for the monitor, so a pipe carries the stream.
TEST(ProgramsTest, DumpToStandardOutputPipesIntoTheMonitor) {
  TempDir dir("programs-cli");
  CopySample(dir);
  ProgramRun run = RunProgram(kPlakor, {"--dump-ts", "-", "--data-dir", dir.Path()});
  EXPECT_EQ(run.code, 0);
  ASSERT_EQ(run.out.size() % 188, 0u);
  EXPECT_EQ(run.err, "plakor: wrote " + std::to_string(run.out.size() / 188) +
                         " packets, 8 sections, 3 ads to standard output\n");
  for (std::size_t i = 0; i < run.out.size(); i += 188) ASSERT_EQ(run.out[i], '\x47') << i;

  run = RunProgram(kPlakor, {"--dump-ts", dir.File("p.ts"), "--data-dir", dir.Path()});
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find(" to " + dir.File("p.ts") + "\n"), std::string::npos) << run.err;

  run = RunProgram(kTidewell, {"--dump-ts", "-", "--data-dir", dir.Path()});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.out.size(), 188u);
  EXPECT_EQ(run.err, "tidewell: wrote 1 packet, 1 section, 6 channels to standard output\n");

  for (const Program& p : {kPrograms[0], kPrograms[1]}) {
    SCOPED_TRACE(p.name);
    const std::string pipe = "'" + p.binary + "' --dump-ts - --data-dir '" + dir.Path() +
                             "' | '" + kMonitor + "' --file - --strict";
    std::string out;
    EXPECT_EQ(RunToEnd("/bin/sh", {"-c", pipe}, &out), 0) << out;
    EXPECT_NE(out.find(p.name == "plakor" ? "ad tables on PID 0x0003: 3" : "6 channel(s)"),
              std::string::npos)
        << out;
  }
}

// Status lines on stdout, problems on stderr with the program's name; under
// the journal every line carries its priority (errors 3, warnings 4,
// status 6).
TEST(ProgramsTest, StreamsAndJournalPriorities) {
  TempDir dir("programs-cli");
  CopySample(dir);
  std::filesystem::remove(dir.File("osd.gif"));
  std::string list = testsupport::ReadFile(dir.File("config.txt"));
  list.insert(list.find("@end"), "@mcast:9:W:224.1.1.9:0:r:1:0#\r\n");  // read, with a warning
  testsupport::WriteFile(dir.File("config.txt"), list);
  const std::string pictureError = "fopen file error: 'osd.gif' (cannot open " +
                                   dir.File("osd.gif") + ": No such file or directory)";

  for (const bool journal : {false, true}) {
    SCOPED_TRACE(journal ? "journal" : "terminal");
    const ScopedEnvironment environment{{"JOURNAL_STREAM", journal ? testsupport::kJournalIsStderr : nullptr}};
    const std::string status = journal ? "<6>" : "";
    const std::string warning = journal ? "<4>" : "";
    const std::string error = journal ? "<3>" : "";

    ChildProcess plakor(kPlakor, {"--headless", "--data-dir", dir.Path()});
    ASSERT_TRUE(plakor.WaitForLine(status + "Start running advertise ...")) << plakor.Err();
    EXPECT_TRUE(plakor.WaitForLine(status + "Sending :welcome.jpg ...")) << plakor.Err();
    EXPECT_TRUE(plakor.WaitForErr(warning + "plakor: " + pictureError + "\n")) << plakor.Err();
    plakor.Signal(SIGTERM);
    EXPECT_EQ(plakor.WaitExit(), 0);
    EXPECT_EQ(plakor.Out().find("fopen"), std::string::npos);

    ChildProcess tidewell(kTidewell, {"--headless", "--data-dir", dir.Path()});
    EXPECT_TRUE(tidewell.WaitForErr(warning + "tidewell: " + dir.File("config.txt") +
                                    ":11: Port 0 is no port; the boxes cannot receive the "
                                    "channel\n"))
        << tidewell.Err();
    EXPECT_EQ(tidewell.ReadLine(), status + "read " + dir.File("config.txt") +
                                       ": 7 channel(s), a section every 200 ms");
    std::filesystem::remove(dir.File("config.txt"));
    tidewell.Signal(SIGHUP);
    EXPECT_TRUE(tidewell.WaitForErr(error + "tidewell: cannot load " + dir.File("config.txt") +
                                    ": No such file or directory; the table on the air stays\n"))
        << tidewell.Err();
    tidewell.Signal(SIGTERM);
    EXPECT_EQ(tidewell.WaitExit(), 0);
    testsupport::WriteFile(dir.File("config.txt"), list);

    const ProgramRun dump = RunProgram(kPlakor, {"--dump-ts", dir.File("p.ts"), "--data-dir", dir.Path()});
    EXPECT_EQ(dump.code, 0);
    EXPECT_EQ(dump.err, warning + "plakor: " + pictureError + "\n" + status +
                            "plakor: wrote 294 packets, 7 sections, 2 ads to " + dir.File("p.ts") +
                            "\n");
  }

  // A variable inherited from a service, with stderr going elsewhere (a file,
  // a pipe): no priorities.
  const ScopedEnvironment inherited{{"JOURNAL_STREAM", "9:42"}};
  const ProgramRun dump = RunProgram(kPlakor, {"--dump-ts", dir.File("p.ts"), "--data-dir", dir.Path()});
  EXPECT_EQ(dump.err.find('<'), std::string::npos) << dump.err;
}

// Headless tidewell tells what changes, not every cycle: at a 10 ms period
// the run below goes through many cycles and says four lines.
TEST(ProgramsTest, HeadlessTidewellLogsWhatChanges) {
  TempDir dir("programs-cli");
  const std::string config = dir.File("config.txt");
  const auto list = [](int version) {
    return "IPTV multicast IP List\r\n@freq:10#\r\n@version:" + std::to_string(version) +
           "#\r\n@mcast:1:News:224.1.1.5:5000:r:1:0#\r\n@end#\r\n";
  };
  testsupport::WriteFile(config, list(3));
  ChildProcess child(kTidewell, {"--headless", "--data-dir", dir.Path()});
  EXPECT_EQ(child.ReadLine(), "read " + config + ": 1 channel(s), a section every 10 ms");
  EXPECT_EQ(child.ReadLine(), "on the air: table version 4, 1 section(s), 45 bytes");
  testsupport::WriteFile(config, list(9));
  child.Signal(SIGHUP);
  EXPECT_EQ(child.ReadLine(), "read " + config + ": 1 channel(s), a section every 10 ms");
  // The version goes on from the one on the air, not from the file's 9.
  EXPECT_EQ(child.ReadLine(), "on the air: table version 5, 1 section(s), 45 bytes");
  child.Signal(SIGTERM);
  EXPECT_EQ(child.WaitExit(), 0);
  EXPECT_EQ(std::count(child.Out().begin(), child.Out().end(), '\n'), 4) << child.Out();
  EXPECT_EQ(child.Err(), "");
}

// A send that fails is named once, with the system's reason, by both
// senders alike; sending goes on. Without a multicast route (a namespace
// of its own) every send fails.
TEST(ProgramsTest, AFailingSendIsNamedOnceWithItsReason) {
  TempDir dir("programs-cli");
  CopySample(dir);
  const std::string unreachable =
      ": Sending to 224.1.1.1:10001 fails: Network is unreachable; sending goes on\n";
  const auto withoutRoute = [&](const std::string& binary, const std::string& args) {
    return std::vector<std::string>{
        "/bin/sh", "-c",
        "ip route del 224.0.0.0/4 dev lo && exec '" + binary + "' --headless --data-dir '" +
            dir.Path() + "' " + args};
  };

  ChildProcess tidewell(NETNS_RUN, withoutRoute(kTidewell, "--verbose"));
  ASSERT_TRUE(tidewell.WaitForErr("tidewell" + unreachable)) << tidewell.Err();
  for (int cycles = 0; cycles < 5;) {
    const auto line = tidewell.ReadLine();
    ASSERT_TRUE(line) << tidewell.Err();
    if (line->find("sent:-1,") != std::string::npos) ++cycles;
  }
  tidewell.Signal(SIGTERM);
  EXPECT_EQ(tidewell.WaitExit(), 0);
  EXPECT_EQ(tidewell.Err(), "tidewell" + unreachable);

  ChildProcess plakor(NETNS_RUN, withoutRoute(kPlakor, "--verbose"));
  ASSERT_TRUE(plakor.WaitForErr("plakor" + unreachable)) << plakor.Err();
  for (int passes = 0; passes < 3;) {
    const auto line = plakor.ReadLine();
    ASSERT_TRUE(line) << plakor.Err();
    if (*line == "Sending :osd.gif ...") ++passes;
  }
  plakor.Signal(SIGTERM);
  EXPECT_EQ(plakor.WaitExit(), 0);
  EXPECT_EQ(plakor.Err(), "plakor" + unreachable);
}

// A full disk under --save-dir: the partial file is removed and the reason
// named (a file linked to /dev/full fails as a full disk does).
TEST(ProgramsTest, MonitorRemovesPicturesItCouldNotSaveWhole) {
  TempDir dir("programs-cli");
  CopySample(dir);
  ASSERT_EQ(RunProgram(kPlakor, {"--dump-ts", dir.File("p.ts"), "--data-dir", dir.Path()}).code, 0);
  TempDir saved("programs-cli");
  ASSERT_EQ(::symlink("/dev/full", saved.File("ad-0.jpg").c_str()), 0);
  const ProgramRun run = RunProgram(kMonitor, {"--file", dir.File("p.ts"), "--save-dir", saved.Path()});
  EXPECT_EQ(run.code, 3);
  EXPECT_EQ(run.err, "stb-monitor: cannot write " + saved.File("ad-0.jpg") +
                         ": No space left on device; the partial file is removed\n");
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(saved.File("ad-0.jpg"))));
  EXPECT_TRUE(std::filesystem::exists(saved.File("ad-1.bmp")));
}

// Every option's value may follow "="; file errors name the path and the
// system's reason.
TEST(ProgramsTest, DumpsWithEqualsValuesAndNamesFileErrors) {
  TempDir dir("programs-cli");
  const std::string plakorDump = dir.File("plakor.ts");
  const std::string tidewellDump = dir.File("tidewell.ts");
  EXPECT_EQ(RunProgram(kPlakor, {"--dump-ts=" + plakorDump, "--data-dir=" + kSample + "/plakor"}).code, 0);
  EXPECT_EQ(RunProgram(kTidewell, {"--dump-ts=" + tidewellDump, "--data-dir=" + kSample + "/tidewell"}).code, 0);
  for (const std::string& dump : {plakorDump, tidewellDump}) {
    const ProgramRun run = RunProgram(kMonitor, {"--file=" + dump, "--strict"});
    EXPECT_EQ(run.code, 0) << run.out;
  }

  const std::string nowhere = dir.File("missing/out.ts");
  const std::string reason = ": No such file or directory\n";
  ProgramRun run = RunProgram(kPlakor, {"--dump-ts", nowhere, "--data-dir", kSample + "/plakor"});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.err, "plakor: cannot create " + nowhere + reason);
  run = RunProgram(kTidewell, {"--dump-ts", nowhere, "--data-dir", kSample + "/tidewell"});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.err, "tidewell: cannot create " + nowhere + reason);
  run = RunProgram(kMonitor, {"--file", nowhere});
  EXPECT_EQ(run.code, 3);
  EXPECT_EQ(run.err, "stb-monitor: cannot read " + nowhere + reason);
  run = RunProgram(kPlakor, {"--dump-ts", dir.File("x.ts"), "--data-dir", dir.Path()});
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.err.find("cannot open " + dir.File("adv_config.ini") + reason), std::string::npos)
      << run.err;
}

// A FIFO or a device in place of a data file never hangs a program: it is
// named and refused.
TEST(ProgramsTest, DataFilesThatAreNotRegularFilesAreRefused) {
  TempDir dir("programs-cli");
  ASSERT_EQ(::mkfifo(dir.File("adv_config.ini").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(dir.File("config.txt").c_str(), 0600), 0);
  ProgramRun run = RunProgram(kPlakor, {"--dump-ts", dir.File("p.ts"), "--data-dir", dir.Path()});
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.err.find(dir.File("adv_config.ini") + " is not a regular file"), std::string::npos)
      << run.err;
  run = RunProgram(kTidewell, {"--dump-ts", dir.File("t.ts"), "--data-dir", dir.Path()});
  ASSERT_TRUE(run.code.has_value()) << "tidewell hung on a FIFO";
  EXPECT_NE(run.err.find(dir.File("config.txt") + " is not a regular file"), std::string::npos)
      << run.err;

  // A picture linked to a device is skipped with its name.
  TempDir sample("programs-cli");
  CopySample(sample);
  std::filesystem::remove(sample.File("welcome.jpg"));
  ASSERT_EQ(::symlink("/dev/zero", sample.File("welcome.jpg").c_str()), 0);
  run = RunProgram(kPlakor, {"--dump-ts", sample.File("p.ts"), "--data-dir", sample.Path()});
  EXPECT_NE((run.out + run.err).find("welcome.jpg"), std::string::npos) << run.out << run.err;
}

TEST(ProgramsTest, MonitorFailsStrictWhenNothingWasReceived) {
  TempDir dir("programs-cli");
  const std::string empty = dir.File("empty.ts");
  testsupport::WriteFile(empty, std::string_view());
  const ProgramRun run = RunProgram(kMonitor, {"--file", empty, "--strict"});
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.out.find("received: nothing received\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("fault [nothing_received]"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("rate ("), std::string::npos) << run.out;

  // A silent group: the same verdict.
  const ProgramRun silent = RunProgram(kMonitor, {"--seconds", "0.2", "--strict", "--group", "239.255.9.9:20999",
                                           "--interface", "127.0.0.1"});
  EXPECT_EQ(silent.code, 1) << silent.out << silent.err;
  EXPECT_NE(silent.out.find("received: nothing received\n"), std::string::npos) << silent.out;
}

// Two plakors on one folder would interleave two streams; a plakor and a
// tidewell on one folder are the normal installation.
TEST(ProgramsTest, ASecondInstanceOnTheSameDataFolderIsRefused) {
  TempDir dir("programs-cli");
  CopySample(dir);
  ChildProcess plakor(kPlakor, {"--headless", "--data-dir", dir.Path()});
  ASSERT_TRUE(plakor.WaitForLine("Start running advertise ...")) << plakor.Err();
  ChildProcess tidewell(kTidewell, {"--headless", "--data-dir", dir.Path()});
  ASSERT_TRUE(tidewell.ReadLine()) << tidewell.Err();

  for (const Program& p : {kPrograms[0], kPrograms[1]}) {
    const ProgramRun second = RunProgram(p.binary, {"--headless", "--data-dir", dir.Path()});
    EXPECT_EQ(second.code, 1) << p.name;
    EXPECT_NE(second.err.find(p.name + ": another " + p.name + " already uses the data folder " +
                              dir.Path()),
              std::string::npos)
        << second.err;
  }
  plakor.Signal(SIGTERM);
  tidewell.Signal(SIGTERM);
  EXPECT_EQ(plakor.WaitExit(), 0);
  EXPECT_EQ(tidewell.WaitExit(), 0);
}

#ifdef PROGRAMS_HAVE_WINDOWS
// No display, one that refuses (no cookie) and one that takes the connection
// and never answers: one line with the hint and 1, never Qt's abort or a hang.
TEST(ProgramsTest, WithoutADisplayTheWindowModeSaysSoInOneLine) {
  TempDir dir("programs-cli");
  CopySample(dir);
  const testsupport::FakeXServer refusing(6091, testsupport::FakeXServer::Answer::kRefuse,
                                          "No protocol specified");
  const testsupport::FakeXServer silent(6092, testsupport::FakeXServer::Answer::kNever);
  struct Row {
    const char* display;
    const char* says;
  };
  const Row rows[] = {
      {nullptr, "no display for the window"},
      {"127.0.0.1:91", "the display 127.0.0.1:91 refused the window (No protocol specified)"},
      {"127.0.0.1:92", "the display 127.0.0.1:92 did not answer within 5 s"},
  };
  for (const Row& row : rows) {
    const ScopedEnvironment display{{"DISPLAY", row.display}, {"WAYLAND_DISPLAY", nullptr},
                                    {"QT_QPA_PLATFORM", nullptr}};
    for (const Program& p : {kPrograms[0], kPrograms[1]}) {
      SCOPED_TRACE(std::string(p.name) + " " + (row.display ? row.display : "(unset)"));
      const ProgramRun run = RunProgram(p.binary, {"--data-dir", dir.Path()});
      EXPECT_EQ(run.code, 1);
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
      EXPECT_NE(run.err.find(row.says), std::string::npos) << run.err;
      EXPECT_NE(run.err.find("--headless"), std::string::npos) << run.err;
      EXPECT_EQ(run.out, "");
    }
  }
}

// Whether some process holds the flock of `path` (as DataFolderLock takes it).
bool LockIsHeld(const std::string& path) {
  const files::UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  return file.Valid() && ::flock(file.Get(), LOCK_EX | LOCK_NB) != 0;
}

// A window takes the folder as the headless mode does; signals close it.
TEST(ProgramsTest, AWindowHoldsTheDataFolderAndEndsOnSigterm) {
  TempDir dir("programs-cli");
  CopySample(dir);
  TempDir config("programs-cli-config");
  const ScopedEnvironment offscreen{{"QT_QPA_PLATFORM", "offscreen"},
                                    {"XDG_CONFIG_HOME", config.Path().c_str()}};
  for (const Program& p : {kPrograms[0], kPrograms[1]}) {
    SCOPED_TRACE(p.name);
    ChildProcess window(p.binary, {"--data-dir", dir.Path()});
    ASSERT_TRUE(testsupport::WaitUntil([&] { return LockIsHeld(dir.File("." + p.name + ".lock")); }))
        << window.Err();
    const std::string refusal = p.name + ": another " + p.name + " already uses the data folder ";
    const ProgramRun second = RunProgram(p.binary, {"--headless", "--data-dir", dir.Path()});
    EXPECT_EQ(second.code, 1);
    EXPECT_NE(second.err.find(refusal), std::string::npos) << second.err;
    // A second window says it in a message box too, which stays until closed.
    std::string err;
    EXPECT_EQ(testsupport::RunRefusedWindow(p.binary, {"--data-dir", dir.Path()}, refusal, &err), 1)
        << err;
    window.Signal(SIGTERM);
    EXPECT_EQ(window.WaitExit(), 0) << window.Err();
  }
}

// SIGHUP to the Plakor window is the no-gap reload of the headless sender:
// the changed ads follow on the same socket, never a run stopped and
// started again (a new socket, a new source port).
TEST(ProgramsTest, SighupToThePlakorWindowReloadsWithoutARestart) {
  TempDir dir("programs-cli");
  CopySample(dir);
  TempDir config("programs-cli-config");
  const ScopedEnvironment offscreen{{"QT_QPA_PLATFORM", "offscreen"},
                                    {"XDG_CONFIG_HOME", config.Path().c_str()}};
  testsupport::GroupReceiver air("224.1.1.1", 10001);
  ASSERT_TRUE(air.Ready());
  const auto waitForVersion = [&air](int version) -> std::optional<std::uint16_t> {
    const auto until = std::chrono::steady_clock::now() + 20s;  // only against a hang
    while (std::chrono::steady_clock::now() < until) {
      if (testsupport::VersionOfSectionStartingIn(air.Receive(100ms)) == version) return air.LastSourcePort();
    }
    return std::nullopt;
  };
  ChildProcess window(kPlakor, {"--data-dir", dir.Path()});
  const std::optional<std::uint16_t> before = waitForVersion(1);
  ASSERT_TRUE(before) << window.Err();

  std::string ini = testsupport::ReadFile(dir.File("adv_config.ini"));
  ini.replace(ini.find("ad_version=1"), 12, "ad_version=2");
  ini.replace(ini.find("text2=Welcome"), 13, "text2=Welcome back");
  testsupport::WriteFile(dir.File("adv_config.ini"), ini);
  window.Signal(SIGHUP);
  const std::optional<std::uint16_t> after = waitForVersion(2);
  ASSERT_TRUE(after) << window.Err();
  EXPECT_EQ(*after, *before) << "the run was stopped and started again";
  window.Signal(SIGTERM);
  EXPECT_EQ(window.WaitExit(), 0) << window.Err();
}
#endif

// Bits of SIGHUP, SIGINT and SIGTERM in /proc's SigBlk mask.
bool BlocksStopAndReload(const std::string& statusFile) {
  std::ifstream in(statusFile);
  for (std::string line; std::getline(in, line);) {
    if (!line.starts_with("SigBlk:")) continue;
    const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
    const unsigned long long wanted =
        (1ull << (SIGHUP - 1)) | (1ull << (SIGINT - 1)) | (1ull << (SIGTERM - 1));
    return (mask & wanted) == wanted;
  }
  return false;
}

// The signals are blocked before any thread starts, so no thread can take a
// SIGHUP with its default action (ending the process). The main thread is
// left out: it waits for them (sigtimedwait opens its mask while it waits).
TEST(ProgramsTest, EveryThreadOfTheSendersBlocksTheSignals) {
  TempDir dir("programs-cli");
  CopySample(dir);
  ChildProcess plakor(kPlakor, {"--headless", "--data-dir", dir.Path()});
  ChildProcess tidewell(kTidewell, {"--headless", "--data-dir", dir.Path()});
  ASSERT_TRUE(plakor.WaitForLine("Start running advertise ...")) << plakor.Err();
  ASSERT_TRUE(plakor.ReadLine());  // the engine thread runs by now
  ASSERT_TRUE(tidewell.ReadLine()) << tidewell.Err();
  for (const ChildProcess* child : {&plakor, &tidewell}) {
    const std::string tasks = "/proc/" + std::to_string(child->Pid()) + "/task";
    int threads = 0;
    for (const auto& task : std::filesystem::directory_iterator(tasks)) {
      if (task.path().filename() == std::to_string(child->Pid())) continue;
      EXPECT_TRUE(BlocksStopAndReload(task.path().string() + "/status")) << task.path();
      ++threads;
    }
    EXPECT_GE(threads, 1);
  }
  plakor.Signal(SIGHUP);  // reload, not death
  EXPECT_TRUE(plakor.WaitForLine("Reloading: the ads on the air stay until the new ones are built"))
      << plakor.Err();
  plakor.Signal(SIGTERM);
  tidewell.Signal(SIGTERM);
  EXPECT_EQ(plakor.WaitExit(), 0);
  EXPECT_EQ(tidewell.WaitExit(), 0);
}

// A save killed midway leaves its hidden temporary file; the next start of
// the program that owns the file clears it.
TEST(ProgramsTest, StaleSaveFilesAreRemovedAtStart) {
  TempDir dir("programs-cli");
  CopySample(dir);
  const std::vector<std::string> stale = {".adv_config.ini.save-k1LLed", ".config.txt.save-k1LLed"};
  for (const auto& name : stale) testsupport::WriteFile(dir.File(name), "half a save");
  testsupport::WriteFile(dir.File(".notes.save-k1LLed"), "not ours");

  ChildProcess plakor(kPlakor, {"--headless", "--data-dir", dir.Path()});
  ChildProcess tidewell(kTidewell, {"--headless", "--data-dir", dir.Path()});
  ASSERT_TRUE(plakor.WaitForLine("Start running advertise ...")) << plakor.Err();
  ASSERT_TRUE(tidewell.ReadLine()) << tidewell.Err();
  for (const auto& name : stale) EXPECT_FALSE(std::filesystem::exists(dir.File(name))) << name;
  EXPECT_TRUE(std::filesystem::exists(dir.File(".notes.save-k1LLed")));
  plakor.Signal(SIGTERM);
  tidewell.Signal(SIGTERM);
  EXPECT_EQ(plakor.WaitExit(), 0);
  EXPECT_EQ(tidewell.WaitExit(), 0);
}

}  // namespace
