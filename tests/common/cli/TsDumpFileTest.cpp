/*
 * Drives TsDumpFile through open, send, close and report, with everything it writes to its error
 * stream captured in a file by Said. A successful run must end with one status-prefixed summary
 * and leave the sent bytes on disk. Each failure must be said with the program name and the path,
 * and with the system's reason where it has one: a failed create, a failed write, or a send
 * reported as incomplete.
 */
#include "common/cli/TsDumpFile.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/platform/OperatorStreams.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFiles.h"

namespace cli {
namespace {

// What the dump says, kept in a file.
struct Said {
  testsupport::TempDir dir{"ts-dump"};
  std::FILE* err = std::fopen(dir.File("err").c_str(), "w");
  ~Said() { std::fclose(err); }
  std::string Text() {
    // The stream is buffered, so without this flush the file read back could still be missing what
    // the dump wrote.
    std::fflush(err);
    return testsupport::ReadFile(dir.File("err"));
  }
};

// Only the first byte is set and the other 187 are zero, so each send adds exactly 188 bytes.
constexpr std::array<std::uint8_t, 188> kPacket{0x47};

TEST(TsDumpFileTest, AWrittenDumpEndsWithItsSummary) {
  Said said;
  const std::string path = said.dir.File("out.ts");
  TsDumpFile dump("plakor", path, said.err);
  EXPECT_FALSE(dump.RefuseTerminal());  // a file is never a terminal
  ASSERT_TRUE(dump.Open());
  dump.Sink().SendDatagram(kPacket);
  dump.Sink().SendDatagram(kPacket);
  ASSERT_TRUE(dump.Close());
  dump.SayWritten(1, "1 ad");
  EXPECT_EQ(said.Text(), platform::PriorityPrefix(platform::Priority::kStatus) +
                             "plakor: wrote 2 packets, 1 section, 1 ad to " + path + "\n");
  EXPECT_EQ(testsupport::ReadFile(path).size(), 2 * kPacket.size());
}

TEST(TsDumpFileTest, EachFailureIsSaidWithTheFileAndTheReason) {
  struct Case {
    const char* name;
    std::string path;
    bool sentAll;
    std::string says;
  };
  Said said;
  const Case cases[] = {
      {"a full device", "/dev/full", true,
       "tidewell: cannot write /dev/full: " + std::string(std::strerror(ENOSPC)) + "\n"},
      {"a failed send", said.dir.File("out.ts"), false, "tidewell: cannot write " + said.dir.File("out.ts")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Said one;
    TsDumpFile dump("tidewell", c.path, one.err);
    ASSERT_TRUE(dump.Open());
    dump.Sink().SendDatagram(kPacket);
    EXPECT_FALSE(dump.Close(c.sentAll));
    EXPECT_TRUE(one.Text().starts_with(c.says)) << one.Text();
  }
  // The loop wrote only to its own per-case captures and never to this one, so the whole one-line
  // message can be compared exactly.
  TsDumpFile nowhere("tidewell", said.dir.File("no/such/folder.ts"), said.err);
  EXPECT_FALSE(nowhere.Open());
  EXPECT_EQ(said.Text(), "tidewell: cannot create " + said.dir.File("no/such/folder.ts") + ": " +
                             std::strerror(ENOENT) + "\n");
}

}  // namespace
}  // namespace cli
