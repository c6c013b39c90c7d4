/*
 * Connects the simulation to tidewell's table, store, edit checks and broadcast loop. The adapter
 * owns a fake clock and a TidewellAir that outlive any Process, while Start and Restart build a
 * fresh Process of table, store, sent record, sink and loop. Each datagram the loop sends goes
 * through AirSink into TidewellAir, stamped with the fake clock's milliseconds. Edits first refuse
 * while the store reports a save refusal, then validate against a snapshot, change the table and
 * save via SaveAfterChange. Broadcasting turns on only after a load is applied or a non-empty list
 * is saved and the loop's LearnWhatWasSent succeeds.
 */
#include "tests/simulation/TidewellAdapter.h"

#include <span>

#include "common/sink/DatagramSink.h"
#include "tidewell/BroadcastLoop.h"
#include "tidewell/ChannelEdit.h"
#include "tidewell/ChannelListFile.h"
#include "tidewell/ChannelListStore.h"
#include "tidewell/ChannelSections.h"
#include "tidewell/ChannelTable.h"
#include "tests/simulation/FileModel.h"
#include "tests/simulation/VersionWatch.h"
#include "tools/stb-monitor/stbmon/StreamMonitor.h"

namespace sim {

namespace {

tidewell::ChannelEntry ToEntry(const Channel& c) {
  // Built as an aggregate in ChannelEntry's field order. hd is stored as 1 or 0.
  return {c.number, c.name, c.address, c.port, c.remark, c.group, static_cast<std::uint8_t>(c.hd ? 1 : 0)};
}

Channel FromEntry(const tidewell::ChannelEntry& e) {
  // Any non-zero hd reads back as true.
  return {e.number, e.name, e.address, e.port, e.remark, e.group, e.hd != 0};
}

tidewell::ChannelForm FormOf(const Channel& c) {
  tidewell::ChannelForm form;
  form.number = static_cast<std::uint64_t>(c.number);
  form.name = c.name;
  form.address = c.address;
  form.port = static_cast<std::uint64_t>(c.port);
  form.remark = c.remark;
  form.group = static_cast<std::uint64_t>(c.group);
  form.hd = c.hd;
  return form;
}

class FixedClock final : public tidewell::LocalClock {
 public:
  // Always the same local time, so nothing the loop takes from the local clock varies between
  // runs.
  tidewell::LocalTime Now() override { return {2026, 12, 14, 12, 0, 0}; }
};

// Stands in for the network: each datagram goes straight to the air with the fake clock's time and
// is reported as fully sent.
class AirSink final : public sink::DatagramSink {
 public:
  AirSink(TidewellAir& air, testsupport::FakeStoppableWait& clock) : air_(air), clock_(clock) {}
  int SendDatagram(std::span<const std::uint8_t> datagram) override {
    air_.Feed(datagram.data(), datagram.size(), static_cast<std::int64_t>(clock_.Ms()));
    return static_cast<int>(datagram.size());
  }

 private:
  TidewellAir& air_;
  testsupport::FakeStoppableWait& clock_;
};

}  // namespace

// One tidewell process: its table, its loop and its store.
class TidewellAdapter::Process {
 public:
  Process(const std::string& folder, const std::string& path, TidewellAir& air,
          testsupport::FakeStoppableWait& clock)
      : store(path), sentRecord(folder, tidewell::kSentRecordFormat), sink(air, clock) {
    tidewell::BroadcastOptions options;
    options.wait = &clock;
    options.sentRecord = &sentRecord;  // what went out, kept across restarts as the program keeps it
    // Built in the body after the members it refers to. loop is declared last, so it is also
    // destroyed before table, sink, localClock and log.
    loop = std::make_unique<tidewell::BroadcastLoop>(table, sink, localClock, log, options);
  }

  tidewell::ChannelTable table;
  tidewell::ChannelListStore store;
  files::SentRecord sentRecord;
  AirSink sink;
  FixedClock localClock;
  platform::NullLineSink log;
  platform::NullLineSink messages;
  std::unique_ptr<tidewell::BroadcastLoop> loop;
  // Stays false until LearnWhatWasSent succeeds; RunCycles does nothing until then.
  bool broadcasting = false;
};

// `all` sees every datagram since the air was made. `sinceMark` sees only those since the latest
// Mark and is absent before the first one.
struct TidewellAir::Monitors {
  VersionWatch all;
  std::unique_ptr<stbmon::StreamMonitor> sinceMark;
};

TidewellAir::TidewellAir() : monitors_(std::make_unique<Monitors>()) {}
TidewellAir::~TidewellAir() = default;

void TidewellAir::Feed(const std::uint8_t* datagram, std::size_t size, std::int64_t nowMs) {
  const std::span<const std::uint8_t> bytes(datagram, size);
  monitors_->all.Feed(bytes, nowMs);
  if (monitors_->sinceMark) monitors_->sinceMark->FeedDatagram(bytes, nowMs);
  ++datagrams_;
}

std::uint64_t TidewellAir::VersionConflicts() const { return monitors_->all.Conflicts(); }

std::string TidewellAir::FirstConflict() const { return monitors_->all.FirstConflict(); }

// A fresh monitor drops everything decoded before the mark.
void TidewellAir::Mark() { monitors_->sinceMark = std::make_unique<stbmon::StreamMonitor>(); }

std::optional<std::pair<int, std::vector<Channel>>> TidewellAir::TableSinceMark() const {
  // No result without a mark, without a decoded table, or while any section of the table is
  // missing.
  if (!monitors_->sinceMark) return std::nullopt;
  const auto& table = monitors_->sinceMark->Channels();
  if (!table || !table->MissingSections().empty()) return std::nullopt;
  std::vector<Channel> channels;
  for (const stbmon::ChannelEntry& e : table->Channels()) {
    Channel c;
    c.number = e.programNumber;
    c.name.assign(e.name.begin(), e.name.end());
    // The four address bytes are joined with dots, for example 239.1.2.3. remark is not set, so it
    // stays empty.
    c.address = std::to_string(e.address[0]) + "." + std::to_string(e.address[1]) + "." +
                std::to_string(e.address[2]) + "." + std::to_string(e.address[3]);
    c.port = e.port;
    c.group = e.group;
    c.hd = e.hd != 0;
    channels.push_back(std::move(c));
  }
  return std::make_pair(static_cast<int>(table->version), std::move(channels));
}

TidewellAdapter::TidewellAdapter(std::string folder)
    : folder_(std::move(folder)), air_(std::make_unique<TidewellAir>()) {}

TidewellAdapter::~TidewellAdapter() = default;

std::string TidewellAdapter::ConfigPath() const { return folder_ + "/" + tidewell::kChannelListFileName; }
std::string TidewellAdapter::BackupPath() const { return ConfigPath() + ".bak"; }

LoadOutcome TidewellAdapter::Start(bool loadGood) {
  // The new Process is made before the clock is rearmed and the file read, so the load fills the
  // new table.
  process_ = std::make_unique<Process>(folder_, ConfigPath(), *air_, clock_);
  clock_.Rearm();  // the old process's loop stopped the clock as it ended
  const LoadOutcome outcome = Load(loadGood, tidewell::VersionAfterRead::kFromFile);
  // A failed or unapplied load leaves the new process off the air.
  process_->broadcasting = outcome.applied && process_->loop->LearnWhatWasSent();
  return outcome;
}

// What the window does with a read and its store: the table is the file only
// when read whole, or when the operator took the good records of a partial
// read (read again when answered); else no save is made until it is.
LoadOutcome TidewellAdapter::Load(bool loadGood, tidewell::VersionAfterRead version) {
  tidewell::ChannelListStore& store = process_->store;
  tidewell::ChannelListRead read;
  tidewell::ChannelListLoad load =
      tidewell::ReadFileIntoTable(ConfigPath(), process_->table, process_->messages, read, version);
  LoadOutcome outcome{load.Loaded(), load.partial, load.applied};
  // No file at all is treated as an empty table that matches the file, keeping the store's own
  // lines.
  if (load.NoFile()) {
    store.TableIsFile(store.KeptLines());
  } else if (!load.Loaded()) {
    store.BackupBeforeNextSave();
    store.TableIsNotFile("the file could not be read");
  } else if (load.partial) {
    store.BackupBeforeNextSave();
    bool whole = false;
    if (loadGood) {
      // Operator accepted the good records: read again with kApply so they become the table.
      load = tidewell::ReadFileIntoTable(ConfigPath(), process_->table, process_->messages, read, version,
                                         tidewell::PartialLoad::kApply);
      whole = load.applied;
      outcome = {load.Loaded(), load.partial, load.applied};
    }
    if (whole) {
      store.TableIsFile(read.keptLines);
      // A second read that is still partial makes the table the file but is not marked as read
      // whole.
      if (!load.partial) store.FileReadWhole();
    } else {
      store.TableIsNotFile("the file was read only in part");
    }
  } else {
    store.FileReadWhole();
    store.TableIsFile(read.keptLines);
  }
  return outcome;
}

LoadOutcome TidewellAdapter::Restart(bool loadGood) {
  // The old process and its loop end before the new one is built; Start then rearms the clock they
  // stopped.
  process_.reset();
  return Start(loadGood);
}

LoadOutcome TidewellAdapter::ReadConfigAgain(bool loadGood) {
  // While on the air the on-air version is kept; before that the version comes from the file.
  const auto version = process_->broadcasting ? tidewell::VersionAfterRead::kKeepOnAir
                                              : tidewell::VersionAfterRead::kFromFile;
  const LoadOutcome outcome = Load(loadGood, version);
  if (outcome.applied && !process_->broadcasting) process_->broadcasting = process_->loop->LearnWhatWasSent();
  return outcome;
}

LoadOutcome TidewellAdapter::Sighup() {
  const auto version = process_->broadcasting ? tidewell::VersionAfterRead::kKeepOnAir
                                              : tidewell::VersionAfterRead::kFromFile;
  // Reads with no record of kept lines and leaves the store's state as it was.
  const tidewell::ChannelListLoad load =
      tidewell::ReadFileIntoTable(ConfigPath(), process_->table, process_->messages, version);
  if (load.applied && !process_->broadcasting) process_->broadcasting = process_->loop->LearnWhatWasSent();
  return {load.Loaded(), load.partial, load.applied};
}

EditOutcome TidewellAdapter::SaveAfterChange() {
  const tidewell::ChannelList list = process_->table.Snapshot();
  switch (process_->store.Save(list)) {
    case tidewell::ChannelListStore::Outcome::kSaved:
    case tidewell::ChannelListStore::Outcome::kBackedUpAndSaved:
      // A save of an empty list does not start broadcasting.
      if (!process_->broadcasting && list.Count() > 0) process_->broadcasting = process_->loop->LearnWhatWasSent();
      return EditOutcome::kSaved;
    case tidewell::ChannelListStore::Outcome::kRefused:
      return EditOutcome::kRefused;
    case tidewell::ChannelListStore::Outcome::kChangedMeanwhile:
      // The window says so and shows the file again.
      ReadConfigAgain(false);
      return EditOutcome::kRefused;
    case tidewell::ChannelListStore::Outcome::kBackupFailed:
    case tidewell::ChannelListStore::Outcome::kSaveFailed:
      break;
  }
  return EditOutcome::kNotSaved;
}

EditOutcome TidewellAdapter::Add(const Channel& channel) {
  // The window edits nothing while its table is not the file.
  if (!process_->store.SaveRefusal().empty()) return EditOutcome::kRefused;
  const std::vector<tidewell::ChannelEntry> entries = process_->table.Snapshot().Entries();
  // Validated against a snapshot taken before the change; the checked entry, not the raw form, is
  // appended.
  const tidewell::EditCheck check = tidewell::CheckAdd(FormOf(channel), entries);
  if (check.Refused()) return EditOutcome::kRefused;
  process_->table.Change([&check](tidewell::ChannelList& list) { return list.Append(check.entry); });
  return SaveAfterChange();
}

EditOutcome TidewellAdapter::Modify(std::size_t row, const Channel& channel) {
  // The window edits nothing while its table is not the file.
  if (!process_->store.SaveRefusal().empty()) return EditOutcome::kRefused;
  const std::vector<tidewell::ChannelEntry> entries = process_->table.Snapshot().Entries();
  const tidewell::EditCheck check = tidewell::CheckModify(FormOf(channel), entries, row);
  if (check.Refused()) return EditOutcome::kRefused;
  process_->table.Change([&check, row](tidewell::ChannelList& list) { return list.Replace(row, check.entry); });
  return SaveAfterChange();
}

EditOutcome TidewellAdapter::Delete(std::size_t row) {
  // The window edits nothing while its table is not the file.
  if (!process_->store.SaveRefusal().empty()) return EditOutcome::kRefused;
  const std::vector<tidewell::ChannelEntry> entries = process_->table.Snapshot().Entries();
  // Rows past the end are refused before any change.
  if (row >= entries.size()) return EditOutcome::kRefused;
  const tidewell::ChannelEntry entry = entries[row];
  // Rechecks inside Change and erases only if the row still holds the snapshot's entry; otherwise
  // nothing is erased.
  process_->table.Change([&entry, row](tidewell::ChannelList& list) {
    return row < list.Count() && list.Entries()[row] == entry && list.Erase(row);
  });
  return SaveAfterChange();
}

EditOutcome TidewellAdapter::SetOrderByNumber(bool on) {
  // The window edits nothing while its table is not the file.
  if (!process_->store.SaveRefusal().empty()) return EditOutcome::kRefused;
  process_->table.Change([on](tidewell::ChannelList& list) { list.orderByNumber = on; });
  return SaveAfterChange();
}

EditOutcome TidewellAdapter::SetSendPeriod(int ms) {
  // The window edits nothing while its table is not the file.
  if (!process_->store.SaveRefusal().empty()) return EditOutcome::kRefused;
  // Negative values are refused before the unsigned cast. Any non-empty text from CheckSendPeriod
  // means refusal.
  if (ms < 0 || !tidewell::CheckSendPeriod(static_cast<std::uint64_t>(ms)).empty()) return EditOutcome::kRefused;
  process_->table.Change([ms](tidewell::ChannelList& list) { list.sendPeriodMs = static_cast<std::uint32_t>(ms); });
  return SaveAfterChange();
}

void TidewellAdapter::AddKilledMidway(const Channel& channel, int headStart) {
  // Builds the list an Add would save, sorted if ordering by number, without CheckAdd. The table
  // itself is left unchanged and only the store's save runs in the killed child.
  tidewell::ChannelList list = process_->table.Snapshot();
  list.Append(ToEntry(channel));
  if (list.orderByNumber) list.SortByNumber();
  tidewell::ChannelListStore& store = process_->store;
  SaveKilledMidway([&store, &list] { store.Save(list); }, headStart);
}

std::vector<Channel> TidewellAdapter::Channels() const {
  const tidewell::ChannelList list = process_->table.Snapshot();
  std::vector<Channel> channels;
  for (const tidewell::ChannelEntry& e : list.Entries()) channels.push_back(FromEntry(e));
  return channels;
}

bool TidewellAdapter::OrderByNumber() const { return process_->table.Snapshot().orderByNumber; }

// False while no process exists, which RunCycles relies on.
bool TidewellAdapter::Broadcasting() const { return process_ && process_->broadcasting; }

void TidewellAdapter::RunCycles(std::size_t cycles) {
  if (!Broadcasting()) return;
  for (std::size_t i = 0; i < cycles; ++i) {
    process_->loop->RunCycle();
    // The fake clock advances by the current period after each cycle, for example 3 cycles at 100
    // ms advance it 300 ms.
    clock_.Advance(std::chrono::milliseconds(process_->table.SendPeriodMs()));
  }
}

std::size_t TidewellAdapter::SectionsPerTable() const {
  const auto& build = process_->loop->LastBuild();
  // A sectionCount of 0, as before any build, is reported as kMaxSections.
  return build.sectionCount == 0 ? tidewell::kMaxSections : build.sectionCount;
}

std::size_t TidewellAdapter::ChannelsThatFit(const std::vector<Channel>& channels) const {
  std::vector<tidewell::ChannelEntry> entries;
  for (const Channel& c : channels) entries.push_back(ToEntry(c));
  return tidewell::ChannelsThatFit(entries);
}

}  // namespace sim
