#pragma once

// The simulation's one seam to plakor's cores: the catalogue's classes as the
// window calls them, the engine on a fake clock, and the air as the monitor
// library decodes it. Only this file and its .cpp name plakor's APIs.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/platform/LineSink.h"
#include "common/sink/DatagramSink.h"
#include "tests/support/FakeStoppableWait.h"
#include "tests/simulation/VersionWatch.h"

namespace plakor {
class CSendThread;
}

namespace sim {

using Bytes = std::vector<std::uint8_t>;

// Every datagram the engine sends, let through one budget at a time so the
// simulation decides how much air passes between two steps.
class GatedAir final : public sink::DatagramSink {
 public:
  static constexpr std::uint16_t kAdPid = 3;
  static constexpr std::size_t kMaxCaptured = 50000;  // datagrams kept since Mark

  int SendDatagram(std::span<const std::uint8_t> datagram) override;
  // While it holds, datagrams pass without budget (a run being stopped).
  void SetPassWhile(std::function<bool()> pass);
  // Lets `count` datagrams through and waits until they went or `bound`
  // passed; returns how many went.
  std::size_t Pump(std::size_t count, std::chrono::milliseconds bound);
  std::uint64_t Sent() const;
  // Starts a capture of what follows.
  void Mark();
  // What came since the mark; the capture ends.
  std::vector<Bytes> TakeCaptured();
  // Datagram index of the last section 0 of each table since the last reset.
  std::map<int, std::uint64_t> LastSeen() const;
  void ResetLastSeen();
  // The monitor that has seen the whole air of the sequence.
  std::uint64_t VersionConflicts() const;
  std::string FirstConflict() const;
  void SetClock(testsupport::FakeStoppableWait* clock) { clock_ = clock; }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::function<bool()> pass_;
  std::size_t budget_ = 0;
  std::uint64_t sent_ = 0;
  bool capturing_ = false;
  std::vector<Bytes> captured_;
  std::map<int, std::uint64_t> lastSeen_;
  VersionWatch versions_;
  testsupport::FakeStoppableWait* clock_ = nullptr;
};

// One ad as the monitor put it together from the air.
struct AirAd {
  int tableId = 0;
  Bytes picture;
  int adType = -1;
  int posX = -1;
  int posY = -1;
  long duration = -1;
  int stbType = -1;
  std::string text1;
  std::string text2;
  std::vector<int> channels;
};
// The complete ads in `datagrams`, by table_id.
std::map<int, AirAd> DecodeAds(const std::vector<Bytes>& datagrams);

// An entry as the window shows it: what its writes expect [pic-N] to hold.
struct WindowEntry {
  std::string path;
  std::string name;
};

// What a catalogue write gave.
enum class WriteResult { kWritten, kRefused, kFailed };

class PlakorAdapter {
 public:
  explicit PlakorAdapter(std::string folder);
  ~PlakorAdapter();

  std::string ConfigPath() const;

  // The operator, through the catalogue and the editor's calls. Writes to
  // an entry expect what the window showed at its last refresh.
  WriteResult AddAd(int adType, const std::string& path, const std::string& name);
  // One key of [pic-n], with the version raised in the same save.
  WriteResult EditKey(int n, const std::string& key, const std::string& value);
  WriteResult DeleteAd(int n);
  WriteResult TickChannel(int n, int position, bool on);
  // The window reads the catalogue again (after its own writes, or when it
  // notices the file changed).
  void RefreshWindow();
  // The numbers of the entries the window shows.
  std::vector<int> Entries() const;
  std::optional<WindowEntry> WindowIdentity(int n) const;

  // The sender process.
  bool StartEngine();  // a run, as Start in the window or a first start
  void StopEngine();
  bool Reload();       // SIGHUP
  void Restart();      // a new process on the folder: only the files are kept
  bool EngineRunning() const { return engine_ != nullptr; }
  std::uint64_t LoadsDone() const;
  bool Sending() const;  // passes are going out
  // The run refused: the record of what was sent is there but unreadable.
  bool RefusedForRecord() const;
  int AdsOnAir() const;
  std::uint64_t DatagramsPerPass() const;
  std::string ReloadProblem() const;

  GatedAir& Air() { return air_; }
  testsupport::FakeStoppableWait& Clock() { return clock_; }

 private:
  std::string folder_;
  testsupport::FakeStoppableWait clock_;
  GatedAir air_;
  std::unique_ptr<plakor::CSendThread> engine_;
  std::unique_ptr<platform::LineSink> status_;
  std::map<int, WindowEntry> window_;
};

}  // namespace sim
