#include "tidewell/cli/HeadlessRunner.h"

#include <chrono>

#include "sink/Ipv4Address.h"
#include "sink/UdpDatagramSink.h"
#include "tidewell/BroadcastGroup.h"
#include "tidewell/BroadcastLoop.h"
#include "tidewell/ChannelListFile.h"
#include "tidewell/ChannelTable.h"
#include "tidewell/SystemLocalClock.h"
#include "tidewell/cli/StderrMessages.h"
#include "tidewell/cli/StdoutLog.h"

namespace tidewell {
namespace {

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
  StderrMessages messages;
  StdoutLog log;
  SystemLocalClock clock;
  ChannelTable table;
  Reload(configPath, table, messages);

  sink::UdpDatagramSink socket(
      BroadcastSocketOptions(sink::ApplyAdapterText(adapterText, sink::kAnyAddress)));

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
