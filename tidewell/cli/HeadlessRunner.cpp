#include "tidewell/cli/HeadlessRunner.h"

#include <chrono>
#include <cstdio>

#include "files/AtomicFileSave.h"
#include "files/DataFolderLock.h"
#include "sink/Ipv4Address.h"
#include "sink/UdpDatagramSink.h"
#include "tidewell/BroadcastLoop.h"
#include "tidewell/ChannelListFile.h"
#include "tidewell/ChannelTable.h"
#include "tidewell/SystemLocalClock.h"
#include "tidewell/cli/StderrMessages.h"
#include "tidewell/cli/StdoutLog.h"

namespace tidewell {
namespace {

constexpr const char* kGroupAddress = "224.1.1.1";
constexpr std::uint16_t kGroupPort = 10001;
constexpr int kMulticastTtl = 128;
constexpr auto kSignalPoll = std::chrono::milliseconds(500);

// Reads the file and shows it, as start-up and "Reload Config." do: one
// change (entries, settings, ordering) and the update request.
void Reload(const std::string& configPath, ChannelTable& table, MessageSink& messages) {
  ChannelListRead read;
  LoadChannelList(configPath, read, messages);
  table.Reload(read);
}

}  // namespace

int RunHeadless(const std::string& configPath, const std::string& adapterText,
                platform::SignalWaiter& signals) {
  const std::size_t slash = configPath.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : configPath.substr(0, slash + 1);
  const files::DataFolderLock lock(folder, "tidewell");
  if (lock.GetState() != files::DataFolderLock::State::kHeld) {
    std::fprintf(stderr, "tidewell: %s\n", lock.Describe().c_str());
    if (lock.GetState() == files::DataFolderLock::State::kBusy) return 1;
  }
  // Only now, with the folder ours: saves killed midway left these.
  files::RemoveStaleSaveFiles(configPath);

  StderrMessages messages;
  StdoutLog log;
  SystemLocalClock clock;
  ChannelTable table;
  Reload(configPath, table, messages);

  sink::UdpOptions options;
  options.localAddress = sink::ApplyAdapterText(adapterText, sink::kAnyAddress);
  options.destination = sink::InetAddr(kGroupAddress);
  options.port = kGroupPort;
  options.multicastTtl = kMulticastTtl;
  sink::UdpDatagramSink socket(options);

  BroadcastLoop loop(table, socket, clock, log);
  loop.Start([&socket] { socket.Shutdown(); });
  for (;;) {
    const platform::SignalRequest request = signals.Wait(kSignalPoll);
    if (request == platform::SignalRequest::kStop) break;
    if (request == platform::SignalRequest::kReload) Reload(configPath, table, messages);
  }
  loop.Stop();
  return 0;
}

}  // namespace tidewell
