// stb-monitor: what a set-top box receives, checked and decoded.
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/cli/ArgumentParser.h"
#include "common/cli/Version.h"
#include "common/platform/OperatorStreams.h"
#include "common/sink/Ipv4Address.h"
#include "tools/stb-monitor/stbmon/CommandLine.h"
#include "tools/stb-monitor/stbmon/HtmlReport.h"
#include "tools/stb-monitor/stbmon/MetricsExporter.h"
#include "tools/stb-monitor/stbmon/MulticastReceiver.h"
#include "tools/stb-monitor/stbmon/ReportWriter.h"
#include "tools/stb-monitor/stbmon/StreamMonitor.h"
#include "tools/stb-monitor/stbmon/TextDecoder.h"
#include "tools/stb-monitor/stbmon/TsFileReader.h"
#include "tools/stb-monitor/stbmon/WatchLine.h"

namespace {

using stbmon::MonitorCommand;
using stbmon::StreamMonitor;

// Exit code 1 is returned only with --strict when faults were found, and 3 on any read, receive or
// write failure.
constexpr int kExitFaults = 1;
constexpr int kExitIo = 3;
// Caps each Receive wait, so the stop flag, deadline, metrics and watch lines are checked at least
// every 200 ms even with no traffic.
constexpr int kPollMs = 200;  // how long one wait for a datagram may last
// The metrics are copied once a second, not per datagram: a scrape reads
// the registry under its lock, and a copy per datagram costs the receive loop.
constexpr std::int64_t kMetricsUpdateMs = 1000;

// Set only by OnSignal and read by both loops, which end at their next check.
volatile std::sig_atomic_t gStop = 0;

void OnSignal(int) { gStop = 1; }

// SIGINT and SIGTERM only set the flag, so the loops end and the report is still written. With
// SIGPIPE ignored, a write to a closed pipe fails instead of ending the process.
void InstallSignalHandlers() {
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a signal must cut the wait short
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  std::signal(SIGPIPE, SIG_IGN);
}

// kStatus, and any level not named in the switch, falls through to the status prefix.
std::string JournalPrefix(stbmon::WatchLine::Level level) {
  switch (level) {
    case stbmon::WatchLine::Level::kError: return platform::PriorityPrefix(platform::Priority::kError);
    case stbmon::WatchLine::Level::kWarning: return platform::PriorityPrefix(platform::Priority::kWarning);
    case stbmon::WatchLine::Level::kStatus: break;
  }
  return platform::PriorityPrefix(platform::Priority::kStatus);
}

std::string HostName() {
  char name[256] = {};
  // Passing one byte less than the buffer keeps its last byte zero, so the name stays terminated
  // even if it is cut short. Returns empty on failure.
  if (::gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

// Uses the steady clock, so a change of wall-clock time moves no deadline or schedule.
std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Joins the group and receives until a signal or the deadline. Each pass feeds any datagram,
// advances the monitor's clocks, then updates metrics and prints output. Returns kExitIo if
// opening or receiving fails, otherwise 0.
int RunNetwork(const MonitorCommand& command, StreamMonitor& monitor,
               stbmon::MetricsExporter* metrics) {
  stbmon::MulticastReceiver receiver;
  const std::string error = receiver.Open(command.group, command.port, command.interface);
  if (!error.empty()) {
    std::fprintf(stderr, "stb-monitor: cannot receive %s:%u on %s: %s\n",
                 sink::FormatIpv4(command.group).c_str(), command.port,
                 sink::FormatIpv4(command.interface).c_str(), error.c_str());
    return kExitIo;
  }
  std::vector<std::uint8_t> buffer(stbmon::MulticastReceiver::kMaxDatagramBytes);
  const std::int64_t start = NowMs();
  // For example, --seconds 2.5 ends the run at start+2500 ms; with no limit, INT64_MAX is never
  // reached.
  const std::int64_t deadline =
      command.seconds ? start + static_cast<std::int64_t>(*command.seconds * 1000.0) : INT64_MAX;
  monitor.StartClock(start);
  monitor.Joined(stbmon::MulticastReceiver::ClockNs());
  std::size_t printed = 0;
  // For example, a watch interval of 0.5 seconds gives 500 ms between lines; WatchLine itself is
  // given at least 1.
  const auto watchMs = static_cast<std::int64_t>(command.watchInterval * 1000.0);
  std::int64_t nextWatch = start + watchMs;
  // Due at once, so the first pass publishes metrics.
  std::int64_t nextMetrics = start;
  stbmon::WatchLine watchLine(static_cast<std::size_t>(std::max(command.watchInterval, 1.0)));
  while (!gStop) {
    const std::int64_t now = NowMs();
    if (now >= deadline) break;
    // For example, with 120 ms left before the deadline, the wait is 120 ms, not 200.
    const auto wait = static_cast<int>(std::min<std::int64_t>(kPollMs, deadline - now));
    const auto result = receiver.Receive(buffer, wait);
    if (result.status == stbmon::ReceiveStatus::kDatagram) {
      // Clamped so the span never reaches past the buffer, even if the reported size is larger.
      const std::size_t size = std::min(result.size, buffer.size());
      monitor.FeedDatagram(std::span<const std::uint8_t>(buffer.data(), size), NowMs(),
                           result.receivedNs, result.source);
    } else if (result.status == stbmon::ReceiveStatus::kError) {
      std::perror("stb-monitor: receive");
      return kExitIo;
    }
    // Runs on timeouts too, so seconds complete and are reported while no datagrams arrive.
    monitor.AdvanceTo(NowMs());
    monitor.AdvanceTiming(stbmon::MulticastReceiver::ClockNs());
    if (metrics && NowMs() >= nextMetrics) {
      metrics->Update(monitor);
      nextMetrics = NowMs() + kMetricsUpdateMs;
    }
    if (command.watch) {
      if (NowMs() >= nextWatch) {
        const std::string line = watchLine.Next(monitor, static_cast<std::int64_t>(std::time(nullptr)));
        std::printf("%s%s\n", JournalPrefix(watchLine.LastLevel()).c_str(), line.c_str());
        std::fflush(stdout);
        // Adding to the schedule, not to now, keeps lines on a fixed grid; after a stall, one
        // overdue line comes on each pass until the schedule is caught up.
        nextWatch += watchMs;
      }
    } else if (!command.json) {
      // printed counts the seconds already shown, so each completed second is printed once.
      for (; printed < monitor.Rate().CompletedSeconds(); ++printed) {
        std::printf("%s\n", stbmon::ReportWriter::SecondLine(monitor, printed).c_str());
      }
      std::fflush(stdout);
    }
  }
  monitor.AdvanceTo(NowMs());
  return 0;
}

// Reads 64 KiB chunks from the file, or from standard input for "-". On a short read, a real error
// returns kExitIo, end of file ends the loop, and anything else clears the flags and reads again.
// FinishBytes runs after end of file or a stop.
int RunFile(const MonitorCommand& command, StreamMonitor& monitor) {
  constexpr std::size_t kChunkBytes = 64 * 1024;
  const bool fromStdin = *command.file == "-";
  std::FILE* file = fromStdin ? stdin : std::fopen(command.file->c_str(), "rb");
  if (file == nullptr) {
    std::fprintf(stderr, "stb-monitor: cannot read %s: %s\n", command.file->c_str(), std::strerror(errno));
    return kExitIo;
  }
  // Owns only a file this function opened; a null pointer means standard input is never closed.
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(fromStdin ? nullptr : file, &std::fclose);
  std::vector<std::uint8_t> chunk(kChunkBytes);
  while (!gStop) {
    const std::size_t n = std::fread(chunk.data(), 1, chunk.size(), file);
    if (n > 0) monitor.FeedBytes(std::span<const std::uint8_t>(chunk.data(), n));
    if (n < chunk.size()) {
      // A read cut short by a signal (EINTR) is not an error: the flags are cleared and the loop
      // checks gStop.
      if (std::ferror(file) && errno != EINTR) {
        std::fprintf(stderr, "stb-monitor: error reading %s: %s\n",
                     fromStdin ? "standard input" : command.file->c_str(), std::strerror(errno));
        return kExitIo;
      }
      if (std::feof(file)) break;
      std::clearerr(file);
    }
  }
  monitor.FinishBytes();
  return 0;
}

// Writes `bytes` into `path`; a file that could not be written whole (a
// full disk) is removed and the reason named.
bool WriteFile(const std::filesystem::path& path, std::string_view bytes) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) {
    std::fprintf(stderr, "stb-monitor: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
    return false;
  }
  int error = 0;
  // An empty picture is an empty file: fwrite is not to be handed a null pointer.
  if ((!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size()) ||
      std::fflush(out) != 0)
    error = errno;
  // A close error counts only when no earlier error was seen, so the first errno is the one
  // reported.
  if (std::fclose(out) != 0 && error == 0) error = errno;
  if (error == 0) return true;
  std::error_code ignored;
  // A failed removal is ignored; the write failure is what gets reported.
  std::filesystem::remove(path, ignored);
  std::fprintf(stderr, "stb-monitor: cannot write %s: %s; the partial file is removed\n",
               path.c_str(), std::strerror(error));
  return false;
}

// Creates the folder, then, for each complete ad table, writes ad-<id>.<ext> with the picture and
// ad-<id>.json with its attributes. Incomplete tables are skipped. A failed write does not stop
// the others, but makes the result false.
bool SavePictures(const std::string& dir, const StreamMonitor& monitor, stbmon::TextDecoder& decoder) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    std::fprintf(stderr, "stb-monitor: cannot create %s: %s\n", dir.c_str(), ec.message().c_str());
    return false;
  }
  bool ok = true;
  for (const auto& [id, table] : monitor.AdTables()) {
    if (!table.Complete()) continue;
    const std::string stem = "ad-" + std::to_string(id);
    const auto picture = table.Picture();
    ok &= WriteFile(std::filesystem::path(dir) / (stem + "." + std::string(stbmon::ReportWriter::PictureExtension(table))),
                    std::string_view(reinterpret_cast<const char*>(picture.data()), picture.size()));
    const std::string json =
        stbmon::ReportWriter::AdAttributesJson(table, decoder)
            .dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
    ok &= WriteFile(std::filesystem::path(dir) / (stem + ".json"), json);
  }
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  platform::MarkStandardStreamsForJournal();
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  const auto parsed = stbmon::CommandLine::Parse(args);
  if (!parsed.command) return cli::ReportUsageError("stb-monitor", parsed.error);
  const MonitorCommand& command = *parsed.command;
  if (command.help) {
    std::fputs(std::string(stbmon::CommandLine::Usage()).c_str(), stdout);
    return 0;
  }
  if (command.version) {
    std::printf("%s\n", cli::VersionLine("stb-monitor").c_str());
    return 0;
  }
  // The code page is checked before anything is received, so a bad one fails as a usage error.
  auto decoder = stbmon::TextDecoder::Open(command.codePage);
  if (!decoder) {
    return cli::ReportUsageError("stb-monitor",
                                 "--codepage: '" + command.codePage + "' is not a known code page");
  }
  InstallSignalHandlers();

  StreamMonitor monitor(
      stbmon::MonitorOptions{.adPid = command.adPid, .fileRateKiloBytes = command.rateKiloBytes});
  stbmon::ReportSource source;
  stbmon::CaptureFacts facts;
  int status = 0;
  if (command.file) {
    source.kind = "file";
    source.path = *command.file;
    status = RunFile(command, monitor);
  } else {
    source.kind = "udp";
    source.group = sink::FormatIpv4(command.group) + ":" + std::to_string(command.port);
    source.interface = sink::FormatIpv4(command.interface);
    std::unique_ptr<stbmon::MetricsExporter> metrics;
    if (command.metrics) {
      metrics = std::make_unique<stbmon::MetricsExporter>(
          static_cast<std::size_t>(std::max(command.watchInterval, 1.0)));
      const std::string error = metrics->Listen(*command.metrics);
      if (!error.empty()) {
        std::fprintf(stderr, "stb-monitor: cannot serve metrics on %s: %s\n", command.metrics->c_str(),
                     error.c_str());
        return kExitIo;
      }
      // The first update comes before the loop, so a scrape that arrives early already sees
      // values.
      metrics->Update(monitor);
    }
    facts.startUnix = static_cast<std::int64_t>(std::time(nullptr));
    status = RunNetwork(command, monitor, metrics.get());
    facts.endUnix = static_cast<std::int64_t>(std::time(nullptr));
  }
  // After an I/O failure no report is written.
  if (status != 0) return status;
  monitor.CheckSomethingReceived();
  monitor.CheckTexts(*decoder);

  bool saved = true;
  // A failed save does not stop the report; it only turns the exit code into kExitIo at the end.
  if (command.saveDir) saved = SavePictures(*command.saveDir, monitor, *decoder);
  if (command.html) {
    facts.host = HostName();
    if (!monitor.Faults().Entries().empty()) {
      // Every fault kept, beside the page, which shows the first ones.
      const std::filesystem::path faultsPath = *command.html + ".faults.json";
      const auto doc = stbmon::ReportWriter::ToJson(monitor, *decoder, source);
      if (WriteFile(faultsPath, doc["faults"].dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n")) {
        facts.faultsFile = faultsPath.filename().string();
      } else {
        saved = false;
      }
    }
    saved &= WriteFile(*command.html,
                       stbmon::HtmlReport::Render(monitor, *decoder, source, command.rateKiloBytes, facts));
  }
  if (command.json) {
    const auto doc = stbmon::ReportWriter::ToJson(monitor, *decoder, source);
    std::printf("%s\n", doc.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace).c_str());
  } else {
    std::fputs(stbmon::ReportWriter::ToText(monitor, *decoder, source).c_str(), stdout);
  }
  std::fflush(stdout);
  // A write failure outranks faults: kExitIo is returned even when --strict would give
  // kExitFaults.
  if (!saved) return kExitIo;
  if (command.strict && monitor.Faults().FaultCount() > 0) return kExitFaults;
  return 0;
}
