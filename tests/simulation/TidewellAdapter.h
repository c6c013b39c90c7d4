#pragma once

// The simulation's one seam to tidewell's cores: the window's steps as the
// core calls them (ChannelEdit, ChannelTable, ChannelListStore), the
// broadcast loop driven cycle by cycle on a fake clock, and the air as the
// monitor library decodes it. Only this file and its .cpp name tidewell's APIs.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/FakeStoppableWait.h"
#include "tidewell/ChannelListFile.h"

namespace sim {

// A channel as the simulation makes and compares them.
struct Channel {
  int number = 0;
  std::string name;
  std::string address;
  int port = 0;
  std::string remark;
  int group = 0;
  bool hd = false;
  bool operator==(const Channel&) const = default;
};

// What the operator's step gave.
enum class EditOutcome { kSaved, kRefused, kNotSaved };

// How a reload went.
struct LoadOutcome {
  bool loaded = false;   // the file could be read
  bool partial = false;  // read only in part
  bool applied = false;  // what was read is now the table
};

class TidewellAir;

class TidewellAdapter {
 public:
  explicit TidewellAdapter(std::string folder);
  ~TidewellAdapter();

  std::string ConfigPath() const;
  std::string BackupPath() const;

  // The process starts: reads the file (a partial read is kept off the air
  // unless `loadGood`) and broadcasts when something was loaded.
  LoadOutcome Start(bool loadGood);
  // A new process on the folder; the air (the boxes) stays.
  LoadOutcome Restart(bool loadGood);
  // Reload Config.: a partial read asks; `loadGood` is the answer.
  LoadOutcome ReadConfigAgain(bool loadGood);
  // SIGHUP to the headless sender: a partial read keeps the air.
  LoadOutcome Sighup();

  // The window's buttons; each saves at once.
  EditOutcome Add(const Channel& channel);
  EditOutcome Modify(std::size_t row, const Channel& channel);
  EditOutcome Delete(std::size_t row);
  EditOutcome SetOrderByNumber(bool on);
  EditOutcome SetSendPeriod(int ms);
  // The save an Add would make, done in a child process killed midway.
  void AddKilledMidway(const Channel& channel, int headStart);

  std::vector<Channel> Channels() const;
  bool OrderByNumber() const;
  bool Broadcasting() const;
  // Runs the broadcast loop for `cycles` sections.
  void RunCycles(std::size_t cycles);
  std::size_t SectionsPerTable() const;
  std::size_t ChannelsThatFit(const std::vector<Channel>& channels) const;

  TidewellAir& Air() { return *air_; }

 private:
  class Process;
  EditOutcome SaveAfterChange();
  LoadOutcome Load(bool loadGood, tidewell::VersionAfterRead version);

  std::string folder_;
  testsupport::FakeStoppableWait clock_;
  std::unique_ptr<TidewellAir> air_;
  std::unique_ptr<Process> process_;
};

// What the boxes received, all along and since a mark.
class TidewellAir {
 public:
  TidewellAir();
  ~TidewellAir();
  void Feed(const std::uint8_t* datagram, std::size_t size, std::int64_t nowMs);
  std::uint64_t VersionConflicts() const;
  std::string FirstConflict() const;
  void Mark();
  // The channel table decoded from what came since the mark, with its
  // version; none when no whole table came.
  std::optional<std::pair<int, std::vector<Channel>>> TableSinceMark() const;
  std::uint64_t Datagrams() const { return datagrams_; }

 private:
  struct Monitors;
  std::unique_ptr<Monitors> monitors_;
  std::uint64_t datagrams_ = 0;
};

}  // namespace sim
