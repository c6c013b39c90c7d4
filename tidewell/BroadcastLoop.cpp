#include "tidewell/BroadcastLoop.h"

#include <array>
#include <cstdio>

#include "common/ts/Section.h"
#include "common/ts/SectionPacketizer.h"

namespace tidewell {
namespace {

constexpr std::size_t kLogLineBytes = 128;

}  // namespace

std::string ChannelsNotSentText(std::size_t channelsLeftOut) {
  return "channels not sent:" + std::to_string(channelsLeftOut) + " (six sections are full)";
}

std::string OnAirText(const OnAirStatus& status) {
  if (!status.sent) return "On air: nothing sent yet";
  std::array<char, kLogLineBytes> text{};
  std::snprintf(text.data(), text.size(),
                "On air: version %d, %zu section%s, %zu of %zu channels, sent %02d:%02d:%02d",
                static_cast<int>(status.version), status.sections,
                status.sections == 1 ? "" : "s", status.channelsSent, status.channelCount,
                status.sentAt.hour, status.sentAt.minute, status.sentAt.second);
  return text.data();
}

BroadcastLoop::BroadcastLoop(ChannelTable& table, sink::DatagramSink& sink, LocalClock& clock,
                             platform::LineSink& log, BroadcastOptions options)
    : table_(table),
      sink_(&sink),
      clock_(clock),
      log_(log),
      options_(options),
      wait_(options.wait != nullptr ? *options.wait : steadyWait_) {}

BroadcastLoop::BroadcastLoop(ChannelTable& table, BroadcastSinkFactory makeSink, LocalClock& clock,
                             platform::LineSink& log, BroadcastOptions options)
    : table_(table),
      makeSink_(std::move(makeSink)),
      clock_(clock),
      log_(log),
      options_(options),
      wait_(options.wait != nullptr ? *options.wait : steadyWait_) {}

BroadcastLoop::~BroadcastLoop() { Stop(); }

bool BroadcastLoop::LearnWhatWasSent() {
  if (options_.sentRecord == nullptr || recordLoaded_) return true;
  const files::SentRecord::Loaded loaded = options_.sentRecord->Load();
  // A record there but unreadable, and nothing this process sent to go by:
  // any version might put a second list under the one the boxes hold.
  if (loaded.Unknown() && !table_.LastSent()) {
    const std::string refusal = files::SentRecord::UnknownText(loaded);
    if (refusal != refusal_) log_.AddNotice("nothing is sent: " + refusal + "\r\n");
    refusal_ = refusal;
    return false;
  }
  refusal_.clear();
  recordLoaded_ = true;
  recorded_ = loaded.content;
  if (loaded.content) table_.SetLastSent(loaded.content);
  return true;
}

bool BroadcastLoop::Start(std::function<void()> interruptSink) {
  if (thread_.joinable()) return true;
  if (!LearnWhatWasSent()) return false;
  wait_.Rearm();
  if (makeSink_) {
    ownSink_ = makeSink_();
    sink_ = ownSink_.sink.get();
  } else {
    ownSink_.interrupt = std::move(interruptSink);
  }
  // What the thread keeps for itself starts afresh with every run; the
  // continuity counter runs on for the life of the program.
  cycle_ = 0;
  previousSent_ = 0;
  reportedLeftOut_ = 0;
  {
    std::lock_guard lock(statusMutex_);
    status_ = {};
  }
  table_.SetWakeLoop([this] { Wake(); });
  thread_ = std::thread([this] { BroadcastThread(); });
  return true;
}

void BroadcastLoop::Stop() {
  wait_.Stop();
  if (!thread_.joinable()) return;
  table_.SetWakeLoop({});
  if (ownSink_.interrupt) ownSink_.interrupt();
  thread_.join();
  if (makeSink_) {
    sink_ = nullptr;
    ownSink_ = {};  // closes the socket; the next Start makes a new one
  }
}

// An auto-reset event: one wake cuts one send-period wait.
void BroadcastLoop::Wake() { wait_.Wake(); }

OnAirStatus BroadcastLoop::Status() const {
  std::lock_guard lock(statusMutex_);
  return status_;
}

std::size_t BroadcastLoop::BuildSections() {
  const LocalTime now = clock_.Now();
  const auto [build, version] = table_.BuildSections(now, buffers_);
  {
    std::lock_guard lock(statusMutex_);
    status_.version = static_cast<std::uint8_t>(version & ts::kVersionMask);
    status_.sections = build.sectionCount;
    status_.channelCount = build.channelCount;
    status_.channelsSent = build.channelCount - build.channelsLeftOut;
    status_.sentAt = now;
  }
  lastBuild_ = build;
  version_ = version;
  KeepRecord();
  sectionCount_ = 0;
  while (sectionCount_ < kMaxSections && buffers_[sectionCount_][0] == kChannelTableId)
    ++sectionCount_;
  return sectionCount_;
}

void BroadcastLoop::KeepRecord() {
  if (options_.sentRecord == nullptr) return;
  const std::optional<files::SentContent> sent = table_.LastSent();
  if (!sent || sent == recorded_) return;
  // Kept before the first section of it goes out.
  const files::SaveOutcome saved = options_.sentRecord->Store(*sent);
  recorded_ = sent;  // a failed store is tried again with the next content, not every cycle
  if (saved.Ok() || recordFailureSaid_) return;
  recordFailureSaid_ = true;
  log_.AddNotice("what is sent is not kept: " + saved.Describe(options_.sentRecord->Path()) +
                 "; after a restart a changed list may go out under the version the boxes "
                 "hold\r\n");
}

void BroadcastLoop::RunCycle() {
  BuildSections();
  std::array<char, kLogLineBytes> line{};
  std::snprintf(line.data(), line.size(),
                "play list:update,section(%02d):%d,%d,len:%d,sent:%d,\r\n",
                static_cast<int>(version_), static_cast<int>(sectionCount_),
                static_cast<int>(cycle_), static_cast<int>(lastBuild_.totalLength), previousSent_);
  if (sectionCount_ > 0) {
    previousSent_ = SendSection(cycle_ % sectionCount_);
    ++cycle_;
    std::lock_guard lock(statusMutex_);
    status_.sent = true;
  }
  log_.AddLine(line.data());

  // Said once when the number changes, not every cycle.
  if (lastBuild_.channelsLeftOut != reportedLeftOut_) {
    reportedLeftOut_ = lastBuild_.channelsLeftOut;
    if (reportedLeftOut_ > 0) log_.AddNotice(ChannelsNotSentText(reportedLeftOut_) + "\r\n");
  }
}

bool BroadcastLoop::WaitSendPeriod() {
  // From now, not from a fixed grid: a late cycle stretches the period and
  // the next one is never pulled in to make up for it.
  const auto period = std::chrono::milliseconds(table_.SendPeriodMs());
  return wait_.WaitUntil(wait_.Now() + period, platform::WakeCuts::kYes);
}

int BroadcastLoop::SendSection(std::size_t index) {
  if (index >= kMaxSections) return 0;
  ts::SectionPacketizer packetizer(buffers_[index], options_.pid, counter_);
  ts::Packet packet{};
  int sum = 0;
  while (!packetizer.Done()) {
    packetizer.WriteNext(packet);
    sum += sink_ != nullptr ? sink_->SendDatagram(packet) : -1;
    if (options_.packetPause.count() > 0) {
      // The gap counts from when this send returned.
      if (wait_.WaitUntil(wait_.Now() + options_.packetPause)) break;
    }
  }
  return sum;
}

void BroadcastLoop::BroadcastThread() {
  while (!wait_.Stopped()) {
    RunCycle();
    if (options_.afterCycle != nullptr) options_.afterCycle->AfterCycle(*this);
    if (WaitSendPeriod()) break;
  }
}

}  // namespace tidewell
