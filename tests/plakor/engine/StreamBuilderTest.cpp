/*
 * Checks BuildAdStream, which reads an IniSnapshot of adv_config.ini and pulls each picture
 * through a PictureReader. It fills an AdStream with run settings and one slot per ad, each slot
 * holding its picture cut into sections. Problems it meets become status lines, and the build
 * returns an outcome: kBuilt, kConfigUnreadable, kNoAdCount or kStopped. The tests build against
 * real files in a TempDir, then read back the settings, the slot fields and the section bytes, and
 * compare RestampVersion with a fresh build under the target version.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include "tests/plakor/engine/EngineTestSupport.h"
#include "plakor/config/IniSnapshot.h"
#include "plakor/engine/StreamBuilder.h"

namespace plakor {
namespace {

using test::Bytes;
using testsupport::TempDir;

// One build's result together with every status line it emitted, in order.
struct Built {
  StreamBuildOutcome outcome;
  AdStream stream;
  std::vector<std::string> lines;
};

// Builds from the catalogue in dir with real file reads, passing only four arguments so the rest
// keep their defaults.
Built BuildIn(const TempDir& dir) {
  const IniSnapshot ini = IniSnapshot::FromFile(dir.File("adv_config.ini"));
  FilePictureReader pictures(dir.Path());
  testsupport::LineRecorder status;
  Built built;
  built.outcome = BuildAdStream(ini, pictures, built.stream, status);
  built.lines = status.Lines();
  return built;
}

// Matches whole lines exactly, not substrings.
bool HasLine(const Built& built, const std::string& line) {
  return std::find(built.lines.begin(), built.lines.end(), line) != built.lines.end();
}

TEST(StreamBuilderTest, CatalogueWithGapMissingAndReadOnlyPictures) {
  TempDir dir;
  test::WriteStandardCatalogue(dir);
  const Built built = BuildIn(dir);
  ASSERT_EQ(built.outcome, StreamBuildOutcome::kBuilt);
  const auto& slots = built.stream.ads;
  ASSERT_EQ(slots.size(), 5u);

  struct Row {
    bool loaded;
    int sections;
    int width, height;
  };
  // Ads 2 and 3 are not loaded, ad 4 is cut into three sections, and ad 5 is loaded with no
  // section; only ad 1, a BMP, gets a width and height.
  const Row expected[] = {
      {true, 1, 10, 7}, {false, 0, 0, 0}, {false, 0, 0, 0}, {true, 3, 0, 0}, {true, 0, 0, 0}};
  for (std::size_t i = 0; i < slots.size(); ++i) {
    SCOPED_TRACE("ad " + std::to_string(i + 1));
    EXPECT_EQ(slots[i].loaded, expected[i].loaded);
    EXPECT_EQ(slots[i].SectionCount(), expected[i].sections);
    EXPECT_EQ(slots[i].attributes.width, expected[i].width);
    EXPECT_EQ(slots[i].attributes.height, expected[i].height);
  }
  EXPECT_EQ(slots[0].attributes.channelPositions, (std::vector<std::uint16_t>{101, 102}));
  EXPECT_EQ(slots[0].attributes.text1, "Hi");
  EXPECT_EQ(slots[0].statusLine, "Sending :a1.bmp ...");
  // Ad 4's line is expected to carry the picture's full path within dir rather than a bare name.
  EXPECT_EQ(slots[3].statusLine, "Sending :" + dir.File("ro.bin") + " ...");
  // The file that could not be opened is named as resolved, with the reason.
  EXPECT_TRUE(HasLine(built, "fopen file error: 'missing.jpg' (cannot open " +
                                 dir.File("missing.jpg") + ": No such file or directory)"))
      << testing::PrintToString(built.lines);

  // The read-only picture is cut into 3072-byte chunks from its start.
  const Bytes picture = test::ReadFile(dir.File("ro.bin"));
  // Gathers the data block of each of the three sections in order, so their concatenation can be
  // compared with the file.
  Bytes chunks;
  for (int k = 0; k < 3; ++k) {
    const auto section = slots[3].Section(k);
    EXPECT_EQ(section[0], 3) << "table_id is the ad index";
    EXPECT_EQ(section[6], k);
    // Byte 6 is this section's number and byte 7 the last section number, 2 for three sections.
    EXPECT_EQ(section[7], 2);
    EXPECT_EQ(section[13], 4) << "last ad index: total_pic - 1";
    // Section 0 carries the ad's attributes first, so its data block is found back from the end: 4
    // CRC bytes, then a full 3072-byte chunk and its 3 bytes of tag and length. Later sections put
    // the block at byte 14.
    const std::size_t dataAt = k == 0 ? section.size() - 4 - 3 - 3072 : 14;
    ASSERT_EQ(section[dataAt], 0x91);
    // The length is two bytes, high byte first, so 0x0C 0x00 reads as 3072.
    const std::size_t length = (section[dataAt + 1] << 8) | section[dataAt + 2];
    chunks.insert(chunks.end(), section.begin() + static_cast<std::ptrdiff_t>(dataAt + 3),
                  section.begin() + static_cast<std::ptrdiff_t>(dataAt + 3 + length));
  }
  // Equality shows the chunks follow the file from its start with nothing added or lost.
  EXPECT_EQ(chunks, picture);
}

TEST(StreamBuilderTest, SettingsAndTheirDefaults) {
  struct Row {
    std::vector<std::string> system;
    std::uint8_t version;
    std::int32_t rate;
    std::uint16_t pid;
    const char* group;
    std::uint16_t port;
  };
  const Row rows[] = {
      {{}, 0, 100, 3, "224.1.1.1", 10001},
      {{"ad_version=35", "bitrate=0", "adv_pid=8195", "ip=239.2.3.4,224.9.9.9", "port=1234,5"},
       3,  // does not fit 0..31: named, sent masked
       0,
       8195,
       "239.2.3.4",
       1234},
      {{"ip=,", "port=abc"}, 0, 100, 3, "224.1.1.1", 0},
      {{"ad_version=-2", "bitrate=-5", "adv_pid=-1", "ip=not.an.address"},
       30,
       100,
       3,
       "255.255.255.255",
       10001},
      {{"ad_version=300"}, 12, 100, 3, "224.1.1.1", 10001},
      {{"adv_pid= 0x20 "}, 0, 100, 0x20, "224.1.1.1", 10001},
      {{"adv_pid=0x1g"}, 0, 100, 0, "224.1.1.1", 10001},  // not hexadecimal: read as before
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.system));
    TempDir dir;
    std::vector<std::string> lines = {"[system]", "total_pic=0"};
    lines.insert(lines.end(), row.system.begin(), row.system.end());
    test::WriteFile(dir.File("adv_config.ini"), test::IniText(lines));
    const Built built = BuildIn(dir);
    ASSERT_EQ(built.outcome, StreamBuildOutcome::kBuilt);
    const RunSettings& s = built.stream.settings;
    EXPECT_EQ(s.version, row.version);
    EXPECT_EQ(s.rate, row.rate);
    EXPECT_EQ(s.pid, row.pid);
    // destination is compared with what inet_addr gives, so it is in network byte order; an
    // address that does not parse ends up as 255.255.255.255.
    EXPECT_EQ(s.destination, ::inet_addr(row.group));
    EXPECT_EQ(s.port, row.port);
    // total_pic=0 leaves no ads to build.
    EXPECT_TRUE(built.stream.ads.empty());
  }
}

TEST(StreamBuilderTest, AdFieldDefaults) {
  TempDir dir;
  test::WriteFile(dir.File("p.bin"), test::Noise(10));
  test::WriteFile(dir.File("adv_config.ini"),
                  test::IniText({"[system]", "total_pic=1", "[pic-1]", "path=p.bin", "stb_type=3",
                                 "pos_x=-5", "adv_type=-1", "pic_type=-1", "duration=-3",
                                 "program_no=1,,2", "pos_y=70000"}));
  const Built built = BuildIn(dir);
  const AdAttributes& ad = built.stream.ads.at(0).attributes;
  // stb_type=3, pos_x=-5, the negative types and the negative duration are not kept as written;
  // each comes back as the value shown here.
  EXPECT_EQ(ad.stbType, 0);
  EXPECT_EQ(ad.x, 1000);
  EXPECT_EQ(ad.y, 70000);  // cut to 16 bits only on the wire
  EXPECT_EQ(ad.advType, 0);
  EXPECT_EQ(ad.picType, 0);
  EXPECT_EQ(ad.duration, 0);
  // An empty field between commas in program_no becomes channel 0 rather than being skipped.
  EXPECT_EQ(ad.channelPositions, (std::vector<std::uint16_t>{1, 0, 2}));
  EXPECT_TRUE(ad.text1.empty());
}

TEST(StreamBuilderTest, NothingIsBuiltWithoutFileOrAdCount) {
  struct Row {
    const char* name;
    std::string ini;  // empty: no file
    StreamBuildOutcome outcome;
  };
  // A missing file, and a count that is absent or negative, each stop the build before any ad with
  // an outcome of their own.
  const Row rows[] = {
      {"no file", "", StreamBuildOutcome::kConfigUnreadable},
      {"no total_pic", test::IniText({"[system]", "bitrate=100"}), StreamBuildOutcome::kNoAdCount},
      {"negative total_pic", test::IniText({"[system]", "total_pic=-3"}),
       StreamBuildOutcome::kNoAdCount},
      // -1 is also the reader's "cannot be read" code: the file was read all the same.
      {"total_pic -1", test::IniText({"[system]", "total_pic=-1"}), StreamBuildOutcome::kNoAdCount},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    // An empty ini in a row means no file is written at all.
    if (!row.ini.empty()) test::WriteFile(dir.File("adv_config.ini"), row.ini);
    const Built built = BuildIn(dir);
    EXPECT_EQ(built.outcome, row.outcome);
    EXPECT_TRUE(built.stream.ads.empty());
  }
}

// Limits the file does not enforce: each is named in a status line.
TEST(StreamBuilderTest, LimitsAreNamedInStatusLines) {
  std::string channels;
  // 301 channel numbers, 0 to 300.
  for (int i = 0; i < 301; ++i) channels += (i ? "," : "") + std::to_string(i);
  const std::string longText(300, 'x');
  const std::string longPath(300, 'p');

  struct Row {
    const char* name;
    std::vector<std::string> ad;  // [pic-1] lines
    std::size_t pictureBytes;     // of p.bin
    std::string line;             // expected status line
    bool loaded;
  };
  // Text and path are each held to 255 bytes: an overlong text is cut and the ad still sent, while
  // an overlong path drops the ad. An oversized picture is named, yet its ad stays loaded.
  const Row rows[] = {
      {"text1 of 300 bytes is cut",
       {"path=p.bin", "text1=" + longText},
       100,
       "pic-1: text1 is longer than 255 bytes; its first 255 bytes are sent",
       true},
      {"path of 300 bytes",
       {"path=" + longPath},
       100,
       "pic-1: path is longer than 255 bytes; the ad is not sent",
       false},
      {"301 channels do not fit section 0",
       {"path=p.bin", "program_no=" + channels},
       5000,
       "pic-1: 'p.bin' has too many channels or texts too long for its first section; the ad is "
       "not sent",
       false},
      {"oversized picture",
       {"path=p.bin"},
       255 * 3072 + 1,
       "File :'p.bin'bigger than normal, please replace one!",
       true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    test::WriteFile(dir.File("p.bin"), test::Noise(row.pictureBytes));
    std::vector<std::string> lines = {"[system]", "total_pic=1", "[pic-1]"};
    lines.insert(lines.end(), row.ad.begin(), row.ad.end());
    test::WriteFile(dir.File("adv_config.ini"), test::IniText(lines));
    const Built built = BuildIn(dir);
    EXPECT_TRUE(HasLine(built, row.line)) << testing::PrintToString(built.lines);
    EXPECT_EQ(built.stream.ads.at(0).loaded, row.loaded);
  }
}

TEST(StreamBuilderTest, LimitsShapeTheStore) {
  TempDir dir;
  std::string channels;
  for (int i = 0; i < 301; ++i) channels += (i ? "," : "") + std::to_string(i);
  test::WriteFile(dir.File("big.bin"), test::Noise(255 * 3072 + 5000));
  test::WriteFile(dir.File("adv_config.ini"),
                  test::IniText({"[system]", "total_pic=300", "[pic-1]", "path=big.bin",
                                 "text1=" + std::string(300, 't'), "[pic-2]", "path=big.bin",
                                 "program_no=" + channels}));
  const Built built = BuildIn(dir);
  ASSERT_EQ(built.stream.ads.size(), 255u);
  EXPECT_TRUE(HasLine(built, "total_pic is 300; only ads 1 to 255 are sent"));
  // A picture of 255 chunks plus 5000 bytes still gives only 255 sections.
  EXPECT_EQ(built.stream.ads[0].SectionCount(), 255);
  EXPECT_EQ(built.stream.ads[0].attributes.text1.size(), 255u);
  // 301 values are listed; 300 are kept in the attributes.
  EXPECT_EQ(built.stream.ads[1].attributes.channelPositions.size(), 300u);
  // Byte 13 carries total_pic - 1 from the file, 299, not 254 from the ads built; cast to a byte
  // that is 43.
  EXPECT_EQ(built.stream.ads[0].Section(0)[13], static_cast<std::uint8_t>(299));
}

TEST(StreamBuilderTest, SettingsThatCannotBeUsedAsWrittenAreNamed) {
  struct Row {
    std::string setting;  // one [system] line
    std::string line;     // the status line, or empty for none
  };
  // Bad ports wrap to 16 bits: 70000 gives 70000 - 65536 = 4464, -1 gives 65535, and text gives 0.
  // adv_pid keeps its low 13 bits, so 65535 gives 0x1FFF and 8192 gives 0, and a 0x or 0X prefix
  // reads it as hexadecimal. Only the first ip or port entry is checked.
  const Row rows[] = {
      {"ip=abc", "ip=abc is not an IPv4 address; the stream goes to 255.255.255.255"},
      {"ip=224.1.1.300,224.1.1.2",
       "ip=224.1.1.300 is not an IPv4 address; the stream goes to 255.255.255.255"},
      {"port=abc", "port=abc is not a port number (0 to 65535); the stream goes to port 0"},
      {"port=70000", "port=70000 is not a port number (0 to 65535); the stream goes to port 4464"},
      {"port=-1", "port=-1 is not a port number (0 to 65535); the stream goes to port 65535"},
      {"adv_pid=8191",
       "adv_pid=8191 gives PID 0x1FFF, the null packets PID: boxes will not read the ads; sending "
       "goes on"},
      {"adv_pid=65535",
       "adv_pid=65535 gives PID 0x1FFF, the null packets PID: boxes will not read the ads; "
       "sending goes on"},
      {"adv_pid=16",
       ""},
      {"adv_pid=0",
       "adv_pid=0 gives PID 0x0000, a reserved table PID: boxes will not read the ads; sending "
       "goes on"},
      {"adv_pid=8192",
       "adv_pid=8192 gives PID 0x0000, a reserved table PID: boxes will not read the ads; sending "
       "goes on"},
      {"adv_pid=3", ""},  // the boxes' own default
      {"adv_pid=0x0", "adv_pid=0x0 gives PID 0x0000, a reserved table PID: boxes will not read "
                      "the ads; sending goes on"},
      {"adv_pid=0X1fff", "adv_pid=0X1fff gives PID 0x1FFF, the null packets PID: boxes will not "
                         "read the ads; sending goes on"},
      {"adv_pid=0x20", ""},  // hexadecimal: 32, a PID the boxes take
      {"ip=239.1.2.3", ""},
      {"port=10002,x", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.setting);
    TempDir dir;
    test::WriteFile(dir.File("adv_config.ini"),
                    test::IniText({"[system]", row.setting, "total_pic=0"}));
    const Built built = BuildIn(dir);
    ASSERT_EQ(built.outcome, StreamBuildOutcome::kBuilt);
    if (row.line.empty()) {
      // A usable setting emits no status line at all.
      EXPECT_TRUE(built.lines.empty()) << testing::PrintToString(built.lines);
    } else {
      // A setting that cannot be used as written emits exactly one line.
      EXPECT_EQ(built.lines, std::vector<std::string>{row.line});
    }
  }
}

// Counts picture reads and sets the stop request at the first.
class StoppingPictures final : public PictureReader {
 public:
  // Shares the stop flag with the test, so the first picture read asks the build to stop.
  StoppingPictures(std::string folder, std::atomic<bool>& stop)
      : files_(std::move(folder)), stop_(stop) {}
  bool ReadPicture(const std::string& path, std::size_t limit, PictureFile& out) override {
    ++reads;
    stop_.store(true);
    return files_.ReadPicture(path, limit, out);
  }
  int reads = 0;

 private:
  FilePictureReader files_;
  std::atomic<bool>& stop_;
};

TEST(StreamBuilderTest, AStopRequestEndsTheBuildBetweenPictures) {
  TempDir dir;
  test::WriteStandardCatalogue(dir);
  std::atomic<bool> stop{false};
  StoppingPictures pictures(dir.Path(), stop);
  AdStream stream;
  EXPECT_EQ(BuildAdStream(IniSnapshot::FromFile(dir.File("adv_config.ini")), pictures, stream,
                          platform::NoLines(), &stop),
            StreamBuildOutcome::kStopped);
  // The stop is checked between pictures: the read already under way finishes, and no further one
  // starts.
  EXPECT_EQ(pictures.reads, 1);
  EXPECT_FALSE(stream.HasSections()) << "a stopped build leaves nothing to send";
}

}  // namespace
}  // namespace plakor

namespace plakor {
namespace {

TEST(StreamBuilderTest, RestampingGivesTheBytesOfABuildUnderThatVersion) {
  struct Row {
    int from;
    int to;
  };
  // 31 to 0 crosses the top of the 5-bit version field.
  const Row rows[] = {{3, 4}, {31, 0}, {0, 17}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.from) + " to " + std::to_string(row.to));
    // Each build gets its own folder with the same catalogue, CRLF line ends and a missing pic-2,
    // so only ad_version differs.
    const auto buildUnder = [](int version) {
      TempDir dir;
      test::WriteFile(dir.File("a.bin"), test::Noise(7'000, 1));
      test::WriteFile(dir.File("b.bin"), test::Noise(100, 2));
      test::WriteFile(dir.File("adv_config.ini"),
                      "[system]\r\ntotal_pic=3\r\nad_version=" + std::to_string(version) +
                          "\r\n[pic-1]\r\npath=a.bin\r\ntext1=one\r\nprogram_no=1,2\r\n"
                          "[pic-2]\r\npath=missing.bin\r\n[pic-3]\r\npath=b.bin\r\n");
      Built built = BuildIn(dir);
      EXPECT_EQ(built.outcome, StreamBuildOutcome::kBuilt);
      return std::move(built.stream);
    };
    AdStream restamped = buildUnder(row.from);
    const AdStream expected = buildUnder(row.to);
    // Rewrites the version inside the already built sections in place.
    RestampVersion(restamped, static_cast<std::uint8_t>(row.to));
    EXPECT_EQ(restamped.settings.version, row.to);
    ASSERT_EQ(restamped.ads.size(), expected.ads.size());
    // Whole sections are compared byte for byte, CRC included, so a restamp must leave each CRC
    // matching its new bytes.
    for (std::size_t i = 0; i < expected.ads.size(); ++i) {
      ASSERT_EQ(restamped.ads[i].SectionCount(), expected.ads[i].SectionCount()) << "ad " << i;
      for (int k = 0; k < expected.ads[i].SectionCount(); ++k) {
        const auto got = restamped.ads[i].Section(k);
        const auto want = expected.ads[i].Section(k);
        EXPECT_TRUE(std::equal(got.begin(), got.end(), want.begin(), want.end()))
            << "ad " << i << " section " << k;
      }
    }
  }
}

}  // namespace
}  // namespace plakor
