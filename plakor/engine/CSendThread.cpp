#include "engine/CSendThread.h"

#include <filesystem>
#include <system_error>

#include "config/AdConfigFile.h"
#include "config/FileBytes.h"
#include "config/IniSnapshot.h"
#include "engine/Pacer.h"
#include "engine/SendLoop.h"
#include "platform/ExecutableDirectory.h"
#include "platform/LineSink.h"
#include "sink/Ipv4Address.h"

namespace plakor {
namespace {

std::unique_ptr<sink::DatagramSink> MakeUdpSink(const sink::UdpOptions& options,
                                                sink::SocketSetup& setup, int& error) {
  auto socket = std::make_unique<sink::UdpDatagramSink>(options);
  setup = socket->Setup();
  error = socket->Error();
  return socket;
}

std::string FolderOf(const std::string& path) {
  return std::filesystem::path(path).parent_path().string();
}

// FNV-1a over what a pass carries: which ads and their section bytes.
std::uint64_t ContentPrint(const AdStream& stream) {
  constexpr std::uint64_t kOffset = 14695981039346656037ull;
  constexpr std::uint64_t kPrime = 1099511628211ull;
  std::uint64_t hash = kOffset;
  const auto mix = [&hash](std::uint8_t byte) { hash = (hash ^ byte) * kPrime; };
  for (std::size_t i = 0; i < stream.slots.size(); ++i) {
    const AdSlot& slot = stream.slots[i];
    if (!slot.loaded) continue;
    for (int shift = 0; shift < 32; shift += 8) mix(static_cast<std::uint8_t>(i >> shift));
    for (const std::uint8_t byte : slot.sectionBytes) mix(byte);
  }
  return hash;
}

}  // namespace

CSendThread::CSendThread(std::string dataFolder)
    : dataFolder_(std::move(dataFolder)),
      ownClock_(std::make_unique<platform::SteadyStoppableWait>()),
      clock_(*ownClock_),
      sinkFactory_(MakeUdpSink),
      readConfig_(ReadFileBytes),
      pictures_(dataFolder_) {}

CSendThread::CSendThread(std::string dataFolder, platform::StoppableWait& clock,
                         SinkFactory sinkFactory)
    : dataFolder_(std::move(dataFolder)),
      clock_(clock),
      sinkFactory_(std::move(sinkFactory)),
      readConfig_(ReadFileBytes),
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
  clock_.Stop();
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
    if (lastPassDatagrams_ == 0) clock_.WaitUntil(platform::StoppableWait::kForever);
  }
  EndRun();
  return 0;
}

void CSendThread::EndRun() {
  sendReport_.reset();
  destination_.reset();  // each run has its own socket
  destinationCount_ = 0;
  pacer_.reset();
}

PictureReader& CSendThread::Pictures() {
  return pictureSource_ != nullptr ? *pictureSource_ : pictures_;
}

StreamBuildOutcome CSendThread::BuildFromConfig(const std::string& configPath) {
  // One reading per build: a save made meanwhile never mixes two versions.
  std::string bytes;
  const IniSnapshot config =
      readConfig_(configPath, bytes) ? IniSnapshot::FromBytes(bytes) : IniSnapshot::Unreadable();
  pictures_ = FilePictureReader(FolderOf(configPath));
  return BuildAdStream(config, Pictures(), stream_, status_, &stopRequest_);
}

void CSendThread::BumpVersionIfContentChanged(const std::string& configPath,
                                              StreamBuildOutcome& built) {
  const RunContent now{stream_.settings.version, ContentPrint(stream_)};
  const bool changedUnderSameVersion =
      lastRun_ && lastRun_->version == now.version && lastRun_->print != now.print;
  lastRun_ = now;
  if (!changedUnderSameVersion) return;
  AdConfigFile file;
  file.SetFileName(configPath);
  if (!file.BumpAdVersion()) {
    if (status_ != nullptr) {
      status_->AddNotice("The ads changed but ad_version " + std::to_string(now.version) +
                         " could not be raised in " + configPath +
                         "; boxes may keep their old copy");
    }
    return;
  }
  built = BuildFromConfig(configPath);
  if (built != StreamBuildOutcome::kBuilt) return;
  lastRun_ = RunContent{stream_.settings.version, ContentPrint(stream_)};
  if (status_ != nullptr) {
    status_->AddNotice("The ads changed while ad_version stayed " + std::to_string(now.version) +
                       ": ad_version raised to " + std::to_string(stream_.settings.version));
  }
}

int CSendThread::BuildStream(const std::string& configPath) {
  EndRun();
  StreamBuildOutcome built = BuildFromConfig(configPath);
  if (built == StreamBuildOutcome::kBuilt) BumpVersionIfContentChanged(configPath, built);
  if (built == StreamBuildOutcome::kConfigUnreadable) outcome_.store(RunOutcome::kConfigUnreadable);
  if (built == StreamBuildOutcome::kNoAdCount) outcome_.store(RunOutcome::kNoAdCount);
  if (built == StreamBuildOutcome::kStopped) return kBuildStopped;
  if (built != StreamBuildOutcome::kBuilt) return kNoAdCount;
  if (stopRequest_.load()) return kBuildStopped;  // no socket for a run that ends now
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
      plakor::ReadPictureFile(slot, adIndex, stream_.settings, Pictures(), scratch_, status_);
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
  int error = 0;
  destination_ = sinkFactory_(options, setup, error);
  ReportSocketSetup(setup, error);
  if (destination_ != nullptr && setup != sink::SocketSetup::kCreateFailed) {
    sendReport_.emplace(*destination_,
                        sink::FormatIpv4(options.destination) + ":" + std::to_string(options.port),
                        status_);
  }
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

void CSendThread::ReportSocketSetup(sink::SocketSetup setup, int error) {
  if (status_ == nullptr || setup == sink::SocketSetup::kReady) return;
  const std::string reason = error != 0 ? SystemReason(error) : std::string("unknown reason");
  if (setup == sink::SocketSetup::kCreateFailed) {
    status_->AddNotice("Cannot make the sending socket: " + reason +
                       "; nothing goes out in this run");
  } else {
    status_->AddNotice("Cannot bind the sending socket to " +
                       sink::FormatIpv4(sendingAdapter_.load()) + ": " + reason +
                       "; the stream may leave by another interface");
  }
}

int CSendThread::SendPass() {
  if (destinationCount_ == 0) return kNoDestination;
  if (destination_ == nullptr) {
    lastPassDatagrams_ = 0;
    return kPassDone;
  }
  if (sendReport_) {
    SendAdsToDestination(*sendReport_);
  } else {
    SendAdsToDestination(*destination_);
  }
  return kPassDone;
}

void CSendThread::SendAdsToDestination(sink::DatagramSink& destination) {
  // One pacer for the whole run, so each pass starts where the last one's
  // final wait was due.
  if (!pacer_) pacer_.emplace(&clock_, stream_.settings.rate, stopRequest_);
  lastPassDatagrams_ = SendStreamPass(stream_, destination, counter_, *pacer_, stopRequest_, status_);
}

}  // namespace plakor
