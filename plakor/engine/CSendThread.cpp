#include "plakor/engine/CSendThread.h"

#include <system_error>

namespace plakor {

CSendThread::CSendThread(std::string dataFolder)
    : ownClock_(std::make_unique<platform::SteadyStoppableWait>()),
      shared_(std::move(dataFolder), *ownClock_, sink::MakeUdpSocket) {
  watch_.SetEnabled(true);
}

CSendThread::CSendThread(std::string dataFolder, platform::StoppableWait& clock,
                         SinkFactory sinkFactory)
    : shared_(std::move(dataFolder), clock, std::move(sinkFactory)) {}

CSendThread::~CSendThread() { Stop(); }

bool CSendThread::Start() {
  if (worker_.joinable()) Stop();
  shared_.stopRequest.store(false);
  shared_.clock.Rearm();
  shared_.outcome.store(RunOutcome::kBuilding);
  run_.ForgetLastRun();
  try {
    worker_ = std::thread([this] { run_.EngineThreadMain(); });
  } catch (const std::system_error&) {
    shared_.outcome.store(RunOutcome::kNotStarted);
    return false;
  }
  return true;
}

void CSendThread::Stop() {
  shared_.stopRequest.store(true);
  shared_.clock.Stop();
  reloader_.JoinBuilder();
  if (worker_.joinable()) worker_.join();
  reloader_.Clear();
}

bool CSendThread::ReloadOnAir() {
  if (!worker_.joinable() || shared_.stopRequest.load() || shared_.outcome.load() != RunOutcome::kSending ||
      OnAirNow().datagramsPerSecond == 0) {
    return Start();  // nothing on the air to keep, or a rate of 0 that never reaches a switch
  }
  return reloader_.Request(run_.Store());
}

std::string DescribeOnAir(const CSendThread::OnAir& onAir) {
  std::string text = "on air: " + std::to_string(onAir.ads) + (onAir.ads == 1 ? " ad" : " ads") +
                     ", ad_version " + std::to_string(onAir.version) + ", " +
                     std::to_string(onAir.datagramsPerSecond) + " datagrams/s";
  if (onAir.datagramsPerSecond > 0) {
    const auto perSecond = static_cast<std::uint64_t>(onAir.datagramsPerSecond);
    text += ", one pass " + std::to_string((onAir.datagramsPerPass + perSecond - 1) / perSecond) + " s";
  }
  return text;
}

}  // namespace plakor
