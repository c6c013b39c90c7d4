/*
 * Connects the simulation to plakor's catalogue, config file and send thread. Each catalogue write
 * builds a fresh AdConfigFile on the folder's config path and passes the entry identity the window
 * read at its last RefreshWindow, so the store can refuse an entry that has changed since. The
 * engine runs on the adapter's fake clock and sends through RunDestination into the single
 * GatedAir. GatedAir holds each datagram until the simulation pumps a budget or the engine is
 * stopping, and it records the count, the last section 0 per table, an optional capture and
 * version conflicts, all under one mutex. DecodeAds turns a capture back into ads through the
 * stream monitor.
 */
#include "tests/simulation/PlakorAdapter.h"

#include <span>
#include <utility>

#include "plakor/config/AdCatalogue.h"
#include "plakor/config/AdConfigFile.h"
#include "plakor/config/AdConfigKeys.h"
#include "plakor/engine/CSendThread.h"
#include "common/ts/SectionPacketizer.h"

namespace sim {

namespace {

// Status lines are counted, not kept: a long run says a line per ad and pass.
class CountingLines final : public platform::LineSink {
 public:
  // A relaxed increment is enough, because only a count is kept and nothing is ordered by it.
  void AddLine(std::string_view) override { lines_.fetch_add(1, std::memory_order_relaxed); }

 private:
  std::atomic<std::uint64_t> lines_{0};
};

// Every run's socket is a window onto the one gated air.
class RunDestination final : public sink::DatagramSink {
 public:
  // Holds a reference only; in the adapter, air_ is declared before engine_, so the air is
  // destroyed after the engine that owns these sockets.
  explicit RunDestination(GatedAir& air) : air_(air) {}
  int SendDatagram(std::span<const std::uint8_t> datagram) override {
    return air_.SendDatagram(datagram);
  }

 private:
  GatedAir& air_;
};

// The table_id of a datagram that starts section 0 of an ad, if it does.
std::optional<int> AdSectionZeroStart(std::span<const std::uint8_t> datagram) {
  // Requires a full packet starting with the 0x47 sync byte. The PID is the low 5 bits of byte 1
  // followed by byte 2, and bit 0x40 of byte 1 marks a payload unit start.
  if (datagram.size() < ts::kPacketBytes || datagram[0] != 0x47) return std::nullopt;
  const int pid = ((datagram[1] & 0x1F) << 8) | datagram[2];
  const bool start = (datagram[1] & 0x40) != 0;
  if (pid != GatedAir::kAdPid || !start) return std::nullopt;
  // With unit start set, byte 4 is the pointer field, so the section begins at 5 plus its value;
  // for example, pointer 0 puts table_id at byte 5 and section_number at byte 11.
  const std::size_t section = 5 + datagram[4];
  // Rejects a pointer that would put section_number beyond the packet.
  if (section + 7 > ts::kPacketBytes) return std::nullopt;
  if (datagram[section + 6] != 0) return std::nullopt;
  return datagram[section];
}

}  // namespace

int GatedAir::SendDatagram(std::span<const std::uint8_t> datagram) {
  std::unique_lock lock(mutex_);
  // Blocks the sender while no budget is left, unless pass_ holds; the 1 ms timed wait re-checks
  // pass_, because it can change with no notify.
  while (budget_ == 0 && !(pass_ && pass_())) {
    changed_.wait_for(lock, std::chrono::milliseconds(1));
  }
  // Datagrams let through by pass_ with no budget leave the budget at zero instead of taking it
  // below.
  if (budget_ > 0) --budget_;
  // Stores the index this datagram takes, which is sent_ before the increment, so LastSeen values
  // are zero-based positions in the whole air.
  if (const auto table = AdSectionZeroStart(datagram)) lastSeen_[*table] = sent_;
  ++sent_;
  // The capture stops growing at kMaxCaptured, while sent_ and the other records keep going.
  if (capturing_ && captured_.size() < kMaxCaptured) captured_.emplace_back(datagram.begin(), datagram.end());
  // Without a clock, the version watch gets time 0 for every datagram.
  const std::int64_t nowMs = clock_ != nullptr ? static_cast<std::int64_t>(clock_->Ms()) : 0;
  versions_.Feed(datagram, nowMs);
  // Wakes Pump, which waits for the budget to reach zero, and any sender blocked on the gate.
  changed_.notify_all();
  return static_cast<int>(datagram.size());
}

void GatedAir::SetPassWhile(std::function<bool()> pass) {
  std::lock_guard lock(mutex_);
  pass_ = std::move(pass);
}

std::size_t GatedAir::Pump(std::size_t count, std::chrono::milliseconds bound) {
  std::unique_lock lock(mutex_);
  const std::uint64_t from = sent_;
  // For example, Pump(10, bound) returns 10 when the engine sends ten datagrams in time, and fewer
  // if the bound runs out first.
  budget_ += count;
  changed_.notify_all();
  changed_.wait_for(lock, bound, [this] { return budget_ == 0; });
  budget_ = 0;  // none left over for a later step
  // Counts from sent_ at entry, so datagrams let through by pass_ during the wait are counted too.
  return static_cast<std::size_t>(sent_ - from);
}

std::uint64_t GatedAir::Sent() const {
  std::lock_guard lock(mutex_);
  return sent_;
}

void GatedAir::Mark() {
  std::lock_guard lock(mutex_);
  capturing_ = true;
  captured_.clear();
}

std::vector<Bytes> GatedAir::TakeCaptured() {
  std::lock_guard lock(mutex_);
  capturing_ = false;
  // Hands the capture to the caller and leaves an empty vector for the next Mark.
  return std::exchange(captured_, {});
}

std::map<int, std::uint64_t> GatedAir::LastSeen() const {
  std::lock_guard lock(mutex_);
  // Returns a copy, so the caller reads it without holding the lock.
  return lastSeen_;
}

void GatedAir::ResetLastSeen() {
  std::lock_guard lock(mutex_);
  lastSeen_.clear();
}

std::uint64_t GatedAir::VersionConflicts() const {
  std::lock_guard lock(mutex_);
  return versions_.Conflicts();
}

std::string GatedAir::FirstConflict() const {
  std::lock_guard lock(mutex_);
  return versions_.FirstConflict();
}

std::map<int, AirAd> DecodeAds(const std::vector<Bytes>& datagrams) {
  // Every timestamp is 0, because only the content is decoded here.
  stbmon::StreamMonitor monitor;
  for (const Bytes& datagram : datagrams) monitor.FeedDatagram(datagram, 0);
  std::map<int, AirAd> ads;
  for (const auto& [tableId, table] : monitor.AdTables()) {
    // Tables that lack sections or attributes are skipped, so an ad cut off at the capture's edge
    // does not appear.
    if (!table.Complete() || !table.attributes) continue;
    const stbmon::AdAttributes& a = *table.attributes;
    AirAd ad;
    ad.tableId = tableId;
    ad.picture = table.Picture();
    // Absent attributes become -1, matching AirAd's defaults.
    ad.adType = a.adType.value_or(-1);
    ad.posX = a.posX.value_or(-1);
    ad.posY = a.posY.value_or(-1);
    ad.duration = a.duration ? static_cast<long>(*a.duration) : -1;
    ad.stbType = a.stbType.value_or(-1);
    if (a.text1) ad.text1.assign(a.text1->begin(), a.text1->end());
    if (a.text2) ad.text2.assign(a.text2->begin(), a.text2->end());
    if (a.channelPositions) ad.channels.assign(a.channelPositions->begin(), a.channelPositions->end());
    ads[tableId] = std::move(ad);
  }
  return ads;
}

namespace {

// kUnchanged and kEntryChanged both map to kRefused because nothing was written and no save
// failed; kSaveFailed, or any value outside the switch, gives kFailed.
WriteResult FromStore(plakor::StoreResult result) {
  switch (result) {
    case plakor::StoreResult::kWritten:
      return WriteResult::kWritten;
    case plakor::StoreResult::kUnchanged:
    case plakor::StoreResult::kEntryChanged:
      return WriteResult::kRefused;
    case plakor::StoreResult::kSaveFailed:
      break;
  }
  return WriteResult::kFailed;
}

}  // namespace

PlakorAdapter::PlakorAdapter(std::string folder)
    : folder_(std::move(folder)), status_(std::make_unique<CountingLines>()) {
  // clock_ is declared before air_, so the clock outlives the pointer the air keeps to it.
  air_.SetClock(&clock_);
}

// Stops the engine first; engine_ is then destroyed before air_ and clock_, which it uses.
PlakorAdapter::~PlakorAdapter() { StopEngine(); }

std::string PlakorAdapter::ConfigPath() const {
  return folder_ + "/" + std::string(plakor::AdConfigFile::kFileName);
}

// Every write uses a fresh config object on the file, so nothing read by an earlier call is
// reused.
WriteResult PlakorAdapter::AddAd(int adType, const std::string& path, const std::string& name) {
  plakor::AdConfigFile config;
  config.SetFileName(ConfigPath());
  plakor::AdCatalogue catalogue(config);
  const plakor::AddOutcome added = catalogue.Add(adType, path, name);
  if (added.Added()) return WriteResult::kWritten;
  // Only a save failure gives kFailed; every other refusal gives kRefused.
  return added.refusal == plakor::AddRefusal::kSaveFailed ? WriteResult::kFailed : WriteResult::kRefused;
}

WriteResult PlakorAdapter::EditKey(int n, const std::string& key, const std::string& value) {
  plakor::AdConfigFile config;
  config.SetFileName(ConfigPath());
  const auto identity = WindowIdentity(n);
  // An entry the window does not show is refused without touching the file.
  if (!identity) return WriteResult::kRefused;
  // The name is not sent: the catalogue stores it without a new version.
  const bool bump = key != plakor::adkey::kName;
  const plakor::KeyEdit edit{plakor::adkey::AdSectionName(n), key, value};
  const plakor::EntryIdentity expect{n, identity->path, identity->name};
  // The expected path and name come from the last refresh; a store result of kUnchanged or
  // kEntryChanged comes back as kRefused.
  return FromStore(config.StoreEdits(std::span(&edit, 1), plakor::EditRule::kOnlyDifferent, bump, &expect));
}

WriteResult PlakorAdapter::DeleteAd(int n) {
  plakor::AdConfigFile config;
  config.SetFileName(ConfigPath());
  const auto identity = WindowIdentity(n);
  if (!identity) return WriteResult::kRefused;
  const plakor::EntryIdentity expect{n, identity->path, identity->name};
  if (config.DeleteAd(n, &expect)) return WriteResult::kWritten;
  // A failed delete gives kFailed while the lines still hold the expected entry, and kRefused once
  // they no longer do.
  return config.LinesHoldEntry(expect) ? WriteResult::kFailed : WriteResult::kRefused;
}

WriteResult PlakorAdapter::TickChannel(int n, int position, bool on) {
  plakor::AdConfigFile config;
  config.SetFileName(ConfigPath());
  const auto identity = WindowIdentity(n);
  if (!identity) return WriteResult::kRefused;
  const plakor::EntryIdentity expect{n, identity->path, identity->name};
  return FromStore(on ? config.AddProgramNo(n, position, &expect, true)
                          : config.RemoveProgramNo(n, position, &expect, true));
}

void PlakorAdapter::RefreshWindow() {
  plakor::AdConfigFile config;
  config.SetFileName(ConfigPath());
  plakor::AdCatalogue catalogue(config);
  // Cleared before the read, so deleted entries drop out of the window.
  window_.clear();
  for (const plakor::CatalogueEntry& entry : catalogue.Read().entries) {
    window_[entry.number] = {entry.path, entry.name};
  }
}

std::vector<int> PlakorAdapter::Entries() const {
  std::vector<int> numbers;
  for (const auto& [number, entry] : window_) numbers.push_back(number);
  return numbers;
}

std::optional<WindowEntry> PlakorAdapter::WindowIdentity(int n) const {
  const auto it = window_.find(n);
  if (it == window_.end()) return std::nullopt;
  return it->second;
}

bool PlakorAdapter::StartEngine() {
  // The engine is built only once; later calls start the same engine again.
  if (!engine_) {
    engine_ = std::make_unique<plakor::CSendThread>(
        folder_, clock_,
        [this](const sink::UdpOptions&, sink::SocketSetup& setup, int& error) {
          setup = sink::SocketSetup::kReady;
          error = 0;
          return std::make_unique<RunDestination>(air_);
        });
    engine_->SetGroupWatch(false);
    engine_->SetStatusLineTarget(*status_);
    // Lets datagrams through without budget once a stop is requested, so a run being stopped is
    // not held at the gate.
    air_.SetPassWhile([engine = engine_.get()] { return engine->StopRequested(); });
  }
  return engine_->Start();
}

void PlakorAdapter::StopEngine() {
  if (engine_) engine_->Stop();
}

bool PlakorAdapter::Reload() {
  // With no engine yet, a reload is a first start.
  if (!engine_) return StartEngine();
  return engine_->ReloadOnAir();
}

void PlakorAdapter::Restart() {
  if (engine_) {
    engine_->Stop();
    // The pass check holds the raw engine pointer, so it is cleared before the engine is
    // destroyed.
    air_.SetPassWhile({});
    engine_.reset();
  }
  // Builds a fresh engine on the same folder; only the files carry over from the old run.
  StartEngine();
}

std::uint64_t PlakorAdapter::LoadsDone() const { return engine_ ? engine_->LoadsDone() : 0; }

bool PlakorAdapter::RefusedForRecord() const {
  return engine_ && engine_->Outcome() == plakor::RunOutcome::kSentRecordUnknown;
}

bool PlakorAdapter::Sending() const {
  // Counts as sending only while no stop is requested and the outcome is kSending.
  return engine_ && !engine_->StopRequested() && engine_->Outcome() == plakor::RunOutcome::kSending;
}

// Gives zero when no engine exists, as the neighbouring getters do.
int PlakorAdapter::AdsOnAir() const { return engine_ ? engine_->OnAirNow().ads : 0; }

std::uint64_t PlakorAdapter::DatagramsPerPass() const {
  return engine_ ? engine_->OnAirNow().datagramsPerPass : 0;
}

std::string PlakorAdapter::ReloadProblem() const { return engine_ ? engine_->ReloadProblem() : std::string(); }

}  // namespace sim
