#include "engine/CSendThread.h"

#include <filesystem>
#include <system_error>

#include "engine/Pacer.h"
#include "engine/SendLoop.h"
#include "platform/ExecutableDirectory.h"

namespace plakor {
namespace {

std::unique_ptr<sink::DatagramSink> MakeUdpSink(const sink::UdpOptions& options,
                                                sink::SocketSetup& setup) {
  auto socket = std::make_unique<sink::UdpDatagramSink>(options);
  setup = socket->Setup();
  return socket;
}

std::string FolderOf(const std::string& path) {
  return std::filesystem::path(path).parent_path().string();
}

}  // namespace

CSendThread::CSendThread(std::string dataFolder)
    : dataFolder_(std::move(dataFolder)),
      ownClock_(std::make_unique<SteadyPacingClock>()),
      clock_(*ownClock_),
      sinkFactory_(MakeUdpSink),
      pictures_(dataFolder_) {}

CSendThread::CSendThread(std::string dataFolder, PacingClock& clock, SinkFactory sinkFactory)
    : dataFolder_(std::move(dataFolder)),
      clock_(clock),
      sinkFactory_(std::move(sinkFactory)),
      pictures_(dataFolder_) {}

CSendThread::~CSendThread() { Stop(); }

std::string CSendThread::ConfigPath() const {
  return platform::JoinPath(dataFolder_, std::string(kConfigFileName));
}

bool CSendThread::Start() {
  if (worker_.joinable()) Stop();
  stopRequest_.store(false);
  clock_.Rearm();
  outcome_.store(RunOutcome::kBuilding);
  try {
    worker_ = std::thread([this] { EngineThreadMain(); });
  } catch (const std::system_error&) {
    outcome_.store(RunOutcome::kNotStarted);
    return false;
  }
  return true;
}

void CSendThread::Stop() {
  stopRequest_.store(true);
  clock_.Interrupt();
  if (worker_.joinable()) worker_.join();
}

int CSendThread::EngineThreadMain() {
  BuildStream(ConfigPath());
  if (destinationCount_ != 0 && !stream_.HasSections()) {
    outcome_.store(RunOutcome::kNothingToSend);
  } else if (destinationCount_ != 0) {
    outcome_.store(RunOutcome::kSending);
  }
  while (!stopRequest_.load() && SendPass() == kPassDone) {
    // A pass that sends nothing would spin: wait for Stop instead.
    if (lastPassDatagrams_ == 0) clock_.SleepUntil(PacingClock::kForever);
  }
  destination_.reset();  // each run has its own socket
  destinationCount_ = 0;
  return 0;
}

int CSendThread::BuildStream(const std::string& configPath) {
  destination_.reset();
  destinationCount_ = 0;
  ini_.SetFileName(configPath);
  pictures_ = FilePictureReader(FolderOf(configPath));
  const StreamBuildOutcome built = BuildAdStream(ini_, pictures_, stream_, status_);
  if (built == StreamBuildOutcome::kConfigUnreadable) outcome_.store(RunOutcome::kConfigUnreadable);
  if (built == StreamBuildOutcome::kNoAdCount) outcome_.store(RunOutcome::kNoAdCount);
  if (built != StreamBuildOutcome::kBuilt) return kNoAdCount;
  destinationCount_ = 1;
  return PrepareSocket();
}

bool CSendThread::MeasurePicture(const std::string& path, int& width, int& height) {
  PictureFile file;
  PictureSize size;
  if (!pictures_.ReadPicture(path, kMaxPictureBytes, file) ||
      !MeasurePictureBytes(file.bytes, size)) {
    return false;
  }
  width = size.width;
  height = size.height;
  return true;
}

int CSendThread::ReadPictureFile(int adIndex) {
  if (adIndex < 0 || static_cast<std::size_t>(adIndex) >= stream_.slots.size()) {
    return kPictureUnreadable;
  }
  AdSlot& slot = stream_.slots[static_cast<std::size_t>(adIndex)];
  const int result =
      plakor::ReadPictureFile(slot, adIndex, stream_.settings, pictures_, scratch_, status_);
  slot.loaded = result >= 0;
  slot.statusLine = slot.loaded ? SendingStatusLine(slot.path) : std::string();
  return result;
}

int CSendThread::PrepareSocket() {
  sink::UdpOptions options;
  options.localAddress = sendingAdapter_.load();
  options.destination = stream_.settings.destination;
  options.port = stream_.settings.port;
  options.multicastTtl = kMulticastTtl;
  options.reuseAddress = true;
  sink::SocketSetup setup = sink::SocketSetup::kCreateFailed;
  destination_ = sinkFactory_(options, setup);
  switch (setup) {
    case sink::SocketSetup::kReady:
      return kPrepared;
    case sink::SocketSetup::kBindFailed:
      return kBindFailed;  // the first send binds it: the default route
    case sink::SocketSetup::kCreateFailed:
      break;
  }
  return kSocketCreateFailed;  // every send fails; the run goes on
}

int CSendThread::SendPass() {
  if (destinationCount_ == 0) return kNoDestination;
  if (destination_ == nullptr) {
    lastPassDatagrams_ = 0;
    return kPassDone;
  }
  SendAdsToDestination(*destination_);
  return kPassDone;
}

void CSendThread::SendAdsToDestination(sink::DatagramSink& destination) {
  Pacer pacer(&clock_, stream_.settings.rate, stopRequest_);
  lastPassDatagrams_ = SendStreamPass(stream_, destination, counter_, pacer, stopRequest_, status_);
}

}  // namespace plakor
