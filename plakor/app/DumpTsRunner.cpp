/*
 * Writes one pass of the ad stream to a file instead of the network: it builds the stream from
 * adv_config.ini and its pictures as a run does, refuses unless the build reached sending, then
 * drives one send pass into the dump's sink and reports what was written.
 */
#include "plakor/app/DumpTsRunner.h"

#include <atomic>
#include <string>

#include "common/cli/CountText.h"
#include "common/cli/TsDumpFile.h"
#include "common/platform/DataDirectory.h"
#include "common/platform/ExecutableDirectory.h"
#include "common/platform/OperatorStreams.h"
#include "common/ts/SectionPacketizer.h"
#include "plakor/app/HeadlessRunner.h"
#include "plakor/config/AdConfigKeys.h"
#include "plakor/config/IniSnapshot.h"
#include "plakor/engine/Pacer.h"
#include "plakor/engine/PictureReader.h"
#include "plakor/engine/RunReport.h"
#include "plakor/engine/SendLoop.h"
#include "plakor/engine/StreamBuilder.h"

namespace plakor {
namespace {

// The dump's worker lines: its per-ad status lines are not wanted (standard
// output may carry the stream itself), its problems go to standard error.
class DumpLog final : public platform::LineSink {
 public:
  void AddLine(std::string_view) override {}
  void AddNotice(std::string_view line) override { platform::WarnOnStderr("plakor", line); }
};

// Adds up every slot's own section count for the closing summary.
std::size_t SectionCount(const AdStream& stream) {
  std::size_t sections = 0;
  for (const AdSlot& slot : stream.ads) sections += static_cast<std::size_t>(slot.SectionCount());
  return sections;
}

// Counts only slots marked loaded; a slot that is in the stream but not loaded adds nothing.
std::size_t LoadedAds(const AdStream& stream) {
  std::size_t ads = 0;
  for (const AdSlot& slot : stream.ads) ads += slot.loaded ? 1 : 0;
  return ads;
}

}  // namespace

int RunDumpTs(const CommandLine& options, std::FILE* err) {
  const std::string folder = DataFolderOf(options);
  const std::string configPath = platform::JoinPath(folder, std::string(kConfigFileName));
  cli::TsDumpFile dump("plakor", options.dumpFile, err);
  // Checked before the config is read, so a refused output costs no build work.
  if (dump.RefuseTerminal()) return 1;
  const IniSnapshot config = IniSnapshot::FromFile(configPath);
  FilePictureReader pictures(folder);
  DumpLog log;
  AdStream stream;
  const StreamBuildOutcome built = BuildAdStream(config, pictures, stream, log);
  const RunOutcome outcome = OutcomeOfBuild(built, stream);
  if (outcome != RunOutcome::kSending) {
    dump.Say(DescribeRunOutcome(outcome, configPath, OutcomeReader::kConsole));
    return 1;
  }

  if (!dump.Open()) return 1;
  ts::ContinuityCounter counter;  // a fresh program's counter: 0
  const std::atomic<bool> stop{false};
  // stop is never set, so the single pass runs to its end.
  Pacer unpaced(nullptr, stream.settings.rate, stop);
  SendStreamPass(stream, dump.Sink(), counter, unpaced, stop, log);
  if (!dump.Close()) return 1;
  dump.SayWritten(SectionCount(stream), cli::CountText(LoadedAds(stream), "ad"));
  return 0;
}

}  // namespace plakor
