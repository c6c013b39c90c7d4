#include "plakor/app/DumpTsRunner.h"

#include <unistd.h>

#include <atomic>
#include <string>

#include "common/cli/ArgumentParser.h"
#include "common/cli/CountText.h"
#include "common/platform/DataDirectory.h"
#include "common/platform/ExecutableDirectory.h"
#include "common/platform/OperatorStreams.h"
#include "common/sink/FileDatagramSink.h"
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

std::size_t SectionCount(const AdStream& stream) {
  std::size_t sections = 0;
  for (const AdSlot& slot : stream.ads) sections += slot.sectionStarts.size();
  return sections;
}

std::size_t LoadedAds(const AdStream& stream) {
  std::size_t ads = 0;
  for (const AdSlot& slot : stream.ads) ads += slot.loaded ? 1 : 0;
  return ads;
}

}  // namespace

int RunDumpTs(const CommandLine& options, std::FILE* err) {
  const std::string folder = DataFolderOf(options);
  const std::string configPath = platform::JoinPath(folder, std::string(kConfigFileName));
  const bool toStdout = options.dumpFile == sink::FileDatagramSink::kStandardOutput;
  if (toStdout && ::isatty(STDOUT_FILENO)) {
    std::fprintf(err, "plakor: standard output is a terminal; redirect it or name a file\n");
    return 1;
  }
  const IniSnapshot config = IniSnapshot::FromFile(configPath);
  FilePictureReader pictures(folder);
  DumpLog log;
  AdStream stream;
  const StreamBuildOutcome built = BuildAdStream(config, pictures, stream, &log);
  const RunOutcome outcome = OutcomeOfBuild(built, stream);
  if (outcome != RunOutcome::kSending) {
    std::fprintf(err, "plakor: %s\n",
                 DescribeRunOutcome(outcome, configPath, OutcomeReader::kConsole).c_str());
    return 1;
  }

  sink::FileDatagramSink file(options.dumpFile);
  if (!file.IsOpen()) {
    std::fprintf(err, "plakor: %s\n",
                 cli::FileErrorText("cannot create", options.dumpFile, file.Error()).c_str());
    return 1;
  }
  ts::ContinuityCounter counter;  // a fresh program's counter: 0
  const std::atomic<bool> stop{false};
  Pacer unpaced(nullptr, stream.settings.rate, stop);
  SendStreamPass(stream, file, counter, unpaced, stop, &log);
  const std::string where = toStdout ? "standard output" : options.dumpFile;
  if (!file.Close()) {
    std::fprintf(err, "plakor: %s\n",
                 cli::FileErrorText("cannot write", where, file.Error()).c_str());
    return 1;
  }
  std::fprintf(err, "%splakor: wrote %s, %s, %s to %s\n",
               platform::PriorityPrefix(platform::Priority::kStatus).c_str(),
               cli::CountText(file.BytesWritten() / ts::kPacketBytes, "packet").c_str(),
               cli::CountText(SectionCount(stream), "section").c_str(),
               cli::CountText(LoadedAds(stream), "ad").c_str(), where.c_str());
  std::fflush(err);
  return 0;
}

}  // namespace plakor
