// A reload rebuilds only the ads that changed and shares the sections of
// the others with the store on the air: which ads count as changed, that
// sharing never changes a byte on the air, that the store on the air keeps
// its version until the new one takes over, and that the version kept
// across a restart still tells two contents apart.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "common/ts/Crc32Mpeg2.h"
#include "plakor/config/IniSnapshot.h"
#include "plakor/engine/CSendThread.h"
#include "plakor/config/SentContentRecord.h"
#include "plakor/engine/ContentPrint.h"
#include "plakor/engine/StreamBuilder.h"
#include "tests/plakor/engine/EngineTestSupport.h"
#include "tests/support/FakeStoppableWait.h"
#include "tools/stb-monitor/stbmon/StreamMonitor.h"

namespace plakor {
namespace {

using test::Bytes;

// Reads the files, counting the reads; the clock is a day ahead, so every
// file's state is an old one and tells its bytes (PictureStamp).
class CountingReader final : public PictureReader {
 public:
  explicit CountingReader(const std::string& folder, bool stamps = true)
      : files_(folder, DayAhead()),
        stamps_(stamps) {}
  bool ReadPicture(const std::string& path, std::size_t limit, PictureFile& out) override {
    ++reads;
    return files_.ReadPicture(path, limit, out);
  }
  std::optional<PictureStamp> Stamp(const std::string& path) override {
    return stamps_ ? files_.Stamp(path) : std::nullopt;
  }
  int reads = 0;

 private:
  static files::SteadyRead DayAhead() {
    files::SteadyRead steady;
    steady.now = [] { return std::chrono::system_clock::now() + std::chrono::hours(24); };
    return steady;
  }

  FilePictureReader files_;
  bool stamps_;
};

std::string Catalogue(const std::vector<std::string>& extra = {}, int total = 3, int version = 4) {
  std::vector<std::string> lines = {"[system]", "total_pic=" + std::to_string(total),
                                    "ad_version=" + std::to_string(version), "bitrate=100000",
                                    "[pic-1]", "path=a.bin", "text1=one", "pos_x=10",
                                    "[pic-2]", "path=b.bmp", "text1=two", "program_no=1,2",
                                    "[pic-3]", "path=c.bin"};
  lines.insert(lines.end(), extra.begin(), extra.end());
  return test::IniText(lines);
}

void WritePictures(const testsupport::TempDir& dir) {
  test::WriteFile(dir.File("a.bin"), test::Noise(7'000, 1));
  test::WriteFile(dir.File("b.bmp"), test::MakeBmp(10, 7));
  test::WriteFile(dir.File("c.bin"), test::Noise(3'100, 3));
}

// Rewritten in place with other bytes of the same length, its modification
// time set back: only the change time tells.
void RewriteInPlaceKeepingTimes(const std::string& path) {
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  Bytes bytes = test::ReadFile(path);
  bytes[bytes.size() / 2] ^= 0xFF;
  test::WriteFile(path, bytes);
  const timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

AdStream Build(const testsupport::TempDir& dir, PictureReader& pictures, const AdStream* onAir = nullptr) {
  AdStream stream;
  EXPECT_EQ(BuildAdStream(IniSnapshot::FromFile(dir.File("adv_config.ini")), pictures, stream,
                          platform::NoLines(), nullptr, onAir),
            StreamBuildOutcome::kBuilt);
  return stream;
}

TEST(SharedSectionsTest, OnlyTheAdsWhoseEntryOrPictureChangedAreBuiltAgain) {
  struct Row {
    const char* edit;
    std::function<void(const testsupport::TempDir&)> change;
    std::set<int> rebuilt;  // ad indexes
    int reads;              // pictures read by the second build
    bool stamps = true;     // whether the reader tells a file's state
  };
  const auto catalogue = [](std::vector<std::string> extra, int total = 3, int version = 4) {
    return [=](const testsupport::TempDir& dir) {
      test::WriteFile(dir.File("adv_config.ini"), Catalogue(extra, total, version));
    };
  };
  const Row rows[] = {
      {"nothing", [](const testsupport::TempDir&) {}, {}, 0},
      {"ad_version alone (the sections are stamped, not built)", catalogue({}, 3, 5), {}, 0},
      {"text of ad 3", catalogue({"text2=new"}), {2}, 1},
      {"channels of ad 3", catalogue({"program_no=4"}), {2}, 1},
      {"position of ad 3", catalogue({"pos_y=20"}), {2}, 1},
      {"total_pic (every section carries it)", catalogue({"[pic-4]"}, 4), {0, 1, 2}, 3},
      {"picture of ad 1 rewritten in place, same size and time",
       [](const testsupport::TempDir& dir) { RewriteInPlaceKeepingTimes(dir.File("a.bin")); }, {0}, 1},
      {"picture of ad 3 replaced by a file of the same bytes (read, compared, kept)",
       [](const testsupport::TempDir& dir) {
         const Bytes same = test::ReadFile(dir.File("c.bin"));
         ASSERT_EQ(::unlink(dir.File("c.bin").c_str()), 0);
         test::WriteFile(dir.File("c.bin"), same);
       },
       {}, 1},
      {"picture of ad 1 rewritten in place, a reader that cannot tell the state",
       [](const testsupport::TempDir& dir) { RewriteInPlaceKeepingTimes(dir.File("a.bin")); }, {0}, 3, false},
      {"nothing, a reader that cannot tell the state", [](const testsupport::TempDir&) {}, {}, 3, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.edit);
    testsupport::TempDir dir;
    WritePictures(dir);
    test::WriteFile(dir.File("adv_config.ini"), Catalogue());
    CountingReader pictures(dir.Path(), row.stamps);
    const AdStream onAir = Build(dir, pictures);
    row.change(dir);
    pictures.reads = 0;
    AdStream fresh = Build(dir, pictures, &onAir);
    EXPECT_EQ(pictures.reads, row.reads);
    ASSERT_GE(fresh.ads.size(), 3u);
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(fresh.ads[static_cast<std::size_t>(i)].loaded) << "ad " << i + 1;
      EXPECT_EQ(fresh.ads[static_cast<std::size_t>(i)].sections != onAir.ads[static_cast<std::size_t>(i)].sections,
                row.rebuilt.contains(i))
          << "ad " << i + 1;
    }
    // What goes out is what a build of everything gives.
    FilePictureReader files(dir.Path());
    const AdStream whole = Build(dir, files);
    EXPECT_EQ(ContentPrint(fresh), ContentPrint(whole));
    RestampVersion(fresh, fresh.settings.version);
    ASSERT_EQ(fresh.ads.size(), whole.ads.size());
    for (std::size_t i = 0; i < whole.ads.size(); ++i) {
      ASSERT_EQ(fresh.ads[i].SectionCount(), whole.ads[i].SectionCount()) << "ad " << i + 1;
      EXPECT_EQ(fresh.ads[i].attributes, whole.ads[i].attributes) << "ad " << i + 1;
      for (int k = 0; k < whole.ads[i].SectionCount(); ++k) {
        const auto got = fresh.ads[i].Section(k);
        const auto want = whole.ads[i].Section(k);
        EXPECT_TRUE(std::equal(got.begin(), got.end(), want.begin(), want.end())) << "ad " << i + 1 << " section " << k;
      }
    }
  }
}

TEST(SharedSectionsTest, AStampedSectionCarriesTheVersionAndAValidCrcAndItsPrintNeedsNoStamp) {
  testsupport::TempDir dir;
  WritePictures(dir);
  test::WriteFile(dir.File("adv_config.ini"), Catalogue());
  FilePictureReader pictures(dir.Path());
  AdStream stream = Build(dir, pictures);
  for (const std::uint8_t version : {std::uint8_t{4}, std::uint8_t{5}, std::uint8_t{31}, std::uint8_t{0}, std::uint8_t{4}}) {
    SCOPED_TRACE("version " + std::to_string(version));
    const std::uint64_t unstamped = ContentPrint(stream, version);
    for (AdSlot& slot : stream.ads) {
      for (int k = 0; k < slot.SectionCount(); ++k) {
        const auto section = slot.sections->Stamped(k, version);
        EXPECT_EQ((section[5] >> 1) & 0x1F, version);
        EXPECT_EQ(section[5] & 0xC1, 0xC1) << "reserved bits and current_next_indicator stay";
        EXPECT_EQ(ts::ComputeCrc32Mpeg2(section), 0u) << "section " << k;
        EXPECT_EQ(slot.sections->CrcUnder(k, version), ts::ComputeCrc32Mpeg2(section.first(section.size() - 4)));
      }
    }
    stream.settings.version = version;
    EXPECT_EQ(ContentPrint(stream), unstamped);
  }
}

bool StartsSection(const Bytes& d) { return d.size() >= 188 && (d[1] & 0x40) != 0; }

// The air while a reload is built and offered: the sections the old store
// shares with the new one keep the old version (the sending thread alone
// stamps, after the hand-over), the new store stamps them with the new one,
// and every section a box gets has a valid CRC.
TEST(SharedSectionsTest, TheStoreOnTheAirKeepsItsVersionUntilTheNewOneTakesOver) {
  testsupport::TempDir dir;
  WritePictures(dir);
  test::WriteFile(dir.File("adv_config.ini"), Catalogue());
  test::Air air;
  testsupport::FakeStoppableWait clock;  // each datagram paced alone
  CSendThread engine(dir.Path(), clock, air.Factory());
  testsupport::LineRecorder status;
  engine.SetStatusLineTarget(status);
  constexpr std::size_t kHeldAt = 4;  // within the first repetition of ad 1's first section
  air.HoldAt({kHeldAt});
  ASSERT_TRUE(engine.Start());
  ASSERT_TRUE(air.WaitUntilHeld());
  test::WriteFile(dir.File("adv_config.ini"), Catalogue({"text2=new"}, 3, 5));  // ad 3 edited
  ASSERT_TRUE(engine.ReloadOnAir());
  ASSERT_TRUE(test::WaitFor([&] { return engine.NewStoreWaiting(); }));
  air.Release();
  ASSERT_TRUE(test::WaitFor([&] { return status.Contains("Reloaded: the new ads are on the air, ad_version 5"); }));
  const std::size_t pass = engine.OnAirNow().datagramsPerPass;
  const std::size_t until = air.Count() + 2 * pass;
  ASSERT_TRUE(test::WaitFor([&] { return air.Count() >= until; }));
  engine.Stop();

  const std::vector<Bytes> datagrams = air.Datagrams();
  const std::vector<test::ReceivedSection> sections = test::SectionsOf(test::PacketsOf(datagrams));
  ASSERT_FALSE(sections.empty());
  // The section under way when the reload came goes out whole, three times, under 4.
  const Bytes& first = sections.front().bytes;
  std::size_t oldOnes = 0;
  while (oldOnes < sections.size() && sections[oldOnes].bytes == first) ++oldOnes;
  EXPECT_EQ(oldOnes, 3u);
  std::set<int> tablesUnderNew;
  for (std::size_t i = 0; i < sections.size(); ++i) {
    const Bytes& s = sections[i].bytes;
    ASSERT_GT(s.size(), 6u);
    EXPECT_EQ(ts::ComputeCrc32Mpeg2(s), 0u) << "section " << i;
    EXPECT_EQ((s[5] >> 1) & 0x1F, i < oldOnes ? 4 : 5) << "section " << i << " of table " << int{s[0]};
    if (i >= oldOnes) tablesUnderNew.insert(s[0]);
  }
  EXPECT_EQ(tablesUnderNew, (std::set<int>{0, 1, 2})) << "the shared ads too go out under 5";
  stbmon::StreamMonitor monitor;
  for (std::size_t i = 0; i < datagrams.size(); ++i) monitor.FeedDatagram(datagrams[i], static_cast<std::int64_t>(i));
  EXPECT_EQ(monitor.Faults().FaultCount(), 0u);
  ASSERT_EQ(monitor.Versions().Changes().size(), 1u);
}

// What the record holds after a reload that shared sections is what a
// restart builds afresh: the same ads keep their version, changed ones,
// even a picture rewritten in place under the same time, take the next.
TEST(SharedSectionsTest, ARestartAfterAReloadKeepsTheVersionForTheSameAdsAndRaisesItForChangedOnes) {
  testsupport::TempDir dir;
  WritePictures(dir);
  test::WriteFile(dir.File("adv_config.ini"), Catalogue());
  const auto versionOnTheAir = [&dir](const std::function<void(CSendThread&, test::Air&, testsupport::LineRecorder&)>& more) {
    test::Air air;
    testsupport::FakeStoppableWait clock;
    CSendThread engine(dir.Path(), clock, air.Factory());
    testsupport::LineRecorder status;
    engine.SetStatusLineTarget(status);
    EXPECT_TRUE(engine.Start());
    EXPECT_TRUE(test::WaitFor([&] { return air.Count() > 10; }));
    more(engine, air, status);
    engine.Stop();
    const auto datagrams = air.Datagrams();
    int version = -1;
    for (auto it = datagrams.rbegin(); it != datagrams.rend() && version < 0; ++it) {
      if (StartsSection(*it)) version = ((*it)[4 + 1 + 5] >> 1) & 0x1F;
    }
    return version;
  };
  const auto nothing = [](CSendThread&, test::Air&, testsupport::LineRecorder&) {};
  EXPECT_EQ(versionOnTheAir(nothing), 4);
  // A reload with ad 3 edited by hand, ad_version left: ads 1 and 2 shared, the store goes out as 5.
  EXPECT_EQ(versionOnTheAir([&dir](CSendThread& engine, test::Air& air, testsupport::LineRecorder& status) {
              test::WriteFile(dir.File("adv_config.ini"), Catalogue({"text2=new"}));
              ASSERT_TRUE(engine.ReloadOnAir());
              ASSERT_TRUE(test::WaitFor([&] { return status.Contains("Reloaded: the new ads are on the air, ad_version 5"); }));
              const std::size_t until = air.Count() + 2 * engine.OnAirNow().datagramsPerPass;
              ASSERT_TRUE(test::WaitFor([&] { return air.Count() >= until; }));
            }),
            5);
  EXPECT_EQ(versionOnTheAir(nothing), 5) << "the same ads after a restart: the record's print is theirs";
  RewriteInPlaceKeepingTimes(dir.File("a.bin"));
  EXPECT_EQ(versionOnTheAir(nothing), 6) << "a picture changed while stopped never goes out under 5";
  EXPECT_EQ(versionOnTheAir(nothing), 6);
}

}  // namespace
}  // namespace plakor
