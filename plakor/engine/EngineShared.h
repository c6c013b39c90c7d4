#pragma once

// EngineShared: what the engine's parts (the run, the reloader, the group
// watch) share: the settings made before a start, the stop request, the
// run's outcome and the version keeper.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "common/platform/LineSink.h"
#include "common/platform/StoppableWait.h"
#include "common/sink/RunSocket.h"
#include "plakor/config/SentVersionKeeper.h"
#include "plakor/engine/AdStream.h"
#include "plakor/engine/PictureReader.h"
#include "plakor/engine/RunReport.h"

namespace plakor {

struct EngineShared {
  // Reads the whole configuration file once per build; false when it
  // cannot be read. Tests pass their own.
  using ConfigReader = std::function<bool(const std::string& path, std::string& bytes)>;

  EngineShared(std::string dataFolder, platform::StoppableWait& clock, sink::SocketMaker sinkFactory);

  std::string ConfigPath() const;
  // The test's reader when one is set, else the files.
  PictureReader& Pictures();
  // Gives a built store the version it goes out under (SentVersionKeeper)
  // and stamps its sections with it. False, and nothing picked, when the
  // record cannot be read and this process has sent nothing yet.
  bool PickSentVersion(AdStream& into);

  const std::string dataFolder;  // holds adv_config.ini; relative picture paths start there
  platform::StoppableWait& clock;
  const sink::SocketMaker sinkFactory;
  // Set before the first start.
  platform::LineSink* status = &platform::NoLines();  // never null
  ConfigReader readConfig;
  PictureReader* pictureSource = nullptr;
  FilePictureReader pictures;
  // Network-order address to bind; 0 = any interface. Read once per run.
  std::atomic<std::uint32_t> sendingAdapter{0};
  std::atomic<bool> stopRequest{false};
  std::atomic<RunOutcome> outcome{RunOutcome::kNotStarted};
  // Loads that ended: the first build of a run and each reload, put on the air or refused.
  std::atomic<std::uint64_t> loadsDone{0};
  // Used by the run's first build and by the reloader, never both at once.
  SentVersionKeeper versions;
};

// The configuration read whole: never a file half rewritten by an editor at work.
bool ReadConfigWhole(const std::string& path, std::string& bytes);

// The folder a path is in.
std::string FolderOf(const std::string& path);

}  // namespace plakor
