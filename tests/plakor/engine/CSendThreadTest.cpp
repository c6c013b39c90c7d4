#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <mutex>

#include "tests/plakor/engine/EngineTestSupport.h"
#include "plakor/engine/CSendThread.h"
#include "tests/support/RecordingSink.h"
#include "tests/support/TestFiles.h"

namespace plakor {
namespace {

using test::Bytes;

// Every run's destination forwards into one recorder the test keeps.
class Destinations {
 public:
  CSendThread::SinkFactory Factory() {
    return [this](const sink::UdpOptions& options, sink::SocketSetup& setup, int& error) {
      std::lock_guard lock(mutex_);
      options_.push_back(options);
      setup = sink::SocketSetup::kReady;
      error = 0;
      return std::make_unique<Forward>(recorder_);
    };
  }
  std::size_t Runs() {
    std::lock_guard lock(mutex_);
    return options_.size();
  }
  sink::UdpOptions Options(std::size_t run) {
    std::lock_guard lock(mutex_);
    return options_.at(run);
  }
  std::vector<Bytes> Datagrams() const { return recorder_.Datagrams(); }
  std::size_t Count() const { return recorder_.Datagrams().size(); }

 private:
  class Forward final : public sink::DatagramSink {
   public:
    explicit Forward(sink::RecordingSink& to) : to_(to) {}
    int SendDatagram(std::span<const std::uint8_t> d) override { return to_.SendDatagram(d); }

   private:
    sink::RecordingSink& to_;
  };
  std::mutex mutex_;
  std::vector<sink::UdpOptions> options_;
  sink::RecordingSink recorder_;
};

class CSendThreadTest : public testing::Test {
 protected:
  void SetUp() override { test::WriteStandardCatalogue(dir_, {"bitrate=100000"}); }

  testsupport::TempDir dir_;
  platform::SteadyStoppableWait clock_;
  Destinations destinations_;
  testsupport::LineRecorder status_;
};

// Reads pictures from the files, holding the first read until `release` says so.
class HeldPictures final : public PictureReader {
 public:
  HeldPictures(std::string folder, std::function<bool()> release)
      : files_(std::move(folder)), release_(std::move(release)) {}
  bool ReadPicture(const std::string& path, std::size_t limit, PictureFile& out) override {
    if (reads_.fetch_add(1) == 0) {
      EXPECT_TRUE(test::WaitFor(release_));
    }
    return files_.ReadPicture(path, limit, out);
  }
  int Reads() const { return reads_.load(); }

 private:
  FilePictureReader files_;
  std::function<bool()> release_;
  std::atomic<int> reads_{0};
};

TEST_F(CSendThreadTest, StopDuringTheBuildEndsItAtTheNextPictureAndSendsNothing) {
  CSendThread engine(dir_.Path(), clock_, destinations_.Factory());
  HeldPictures pictures(dir_.Path(), [&] { return engine.StopRequested(); });
  engine.SetPictureReader(&pictures);
  engine.SetStatusLineTarget(status_);
  ASSERT_TRUE(engine.Start());
  ASSERT_TRUE(test::WaitFor([&] { return pictures.Reads() >= 1; }));  // building
  engine.Stop();
  EXPECT_EQ(pictures.Reads(), 1) << "no picture after the one under way";
  EXPECT_EQ(destinations_.Runs(), 0u) << "no socket for a stopped build";
  EXPECT_EQ(destinations_.Count(), 0u);
  EXPECT_FALSE(status_.Contains("Sending :a1.bmp ..."));
  EXPECT_EQ(engine.NextContinuityCounter(), 0);
}

TEST_F(CSendThreadTest, ABuildReadsTheConfigurationOnceAndNeverMixesTwoSaves) {
  // Every read after the first sees the next save, as if the window saved
  // at every keystroke while the engine built.
  const std::string before = test::IniText(
      {"[system]", "total_pic=1", "ad_version=3", "bitrate=100000", "[pic-1]", "path=a1.bmp",
       "text1=old", "pos_x=1"});
  const std::string after = test::IniText(
      {"[system]", "total_pic=1", "ad_version=4", "bitrate=100000", "[pic-1]", "path=ro.bin",
       "text1=new", "pos_x=2"});
  std::atomic<int> reads{0};
  CSendThread engine(dir_.Path(), clock_, destinations_.Factory());
  engine.SetConfigReader([&](const std::string&, std::string& bytes) {
    bytes = reads.fetch_add(1) == 0 ? before : after;
    return true;
  });
  ASSERT_TRUE(engine.Start());
  ASSERT_TRUE(test::WaitFor([&] { return destinations_.Count() >= 20; }));
  engine.Stop();
  EXPECT_EQ(reads.load(), 1);
  // What went out is the first save alone: its one ad of one section (the
  // second save's ro.bin takes three), its text, its version.
  const auto sections = test::SectionsOf(test::PacketsOf(destinations_.Datagrams()));
  ASSERT_FALSE(sections.empty());
  for (const test::ReceivedSection& section : sections) {
    ASSERT_GE(section.bytes.size(), 8u);
    EXPECT_EQ(section.bytes[0], 0x00) << "table_id of the ad";
    EXPECT_EQ((section.bytes[5] >> 1) & 0x1F, 3) << "ad_version";
    EXPECT_EQ(section.bytes[6], 0) << "section_number";
    EXPECT_EQ(section.bytes[7], 0) << "last_section_number";
    const std::string text(section.bytes.begin(), section.bytes.end());
    EXPECT_NE(text.find("old"), std::string::npos);
    EXPECT_EQ(text.find("new"), std::string::npos);
  }
}

TEST_F(CSendThreadTest, StartStopStartReadsAfreshAndTheCounterRunsOn) {
  CSendThread engine(dir_.Path(), clock_, destinations_.Factory());
  engine.SetSendingAdapter(0x0100007F);
  ASSERT_TRUE(engine.Start());
  ASSERT_TRUE(test::WaitFor([&] { return destinations_.Count() >= 50; }));
  engine.Stop();
  const std::size_t firstRun = destinations_.Count();
  EXPECT_EQ(engine.Outcome(), RunOutcome::kSending);

  // An edit between the runs is seen by the second run.
  test::WriteStandardCatalogue(dir_, {"bitrate=100000", "ad_version=9", "port=20002"});
  ASSERT_TRUE(engine.Start());
  ASSERT_TRUE(test::WaitFor([&] { return destinations_.Count() >= firstRun + 50; }));
  engine.Stop();

  ASSERT_EQ(destinations_.Runs(), 2u) << "each run prepares its own socket";
  const sink::UdpOptions first = destinations_.Options(0);
  EXPECT_EQ(first.localAddress, 0x0100007Fu);
  EXPECT_EQ(first.destination, 0x010101E0u);  // 224.1.1.1, network order
  EXPECT_EQ(first.port, 10001);
  EXPECT_EQ(first.multicastTtl, 128);
  EXPECT_TRUE(first.reuseAddress);
  EXPECT_EQ(destinations_.Options(1).port, 20002);

  const auto packets = test::PacketsOf(destinations_.Datagrams());
  for (std::size_t i = 0; i < packets.size(); ++i) {
    ASSERT_EQ(packets[i].counter, i % 16) << "packet " << i << " (runs meet at " << firstRun << ")";
  }
  const auto sections = test::SectionsOf(packets);
  ASSERT_FALSE(sections.empty());
  EXPECT_EQ(sections.front().bytes[5], 0xC1 | (3 << 1)) << "first run: ad_version 3";
  EXPECT_EQ(sections.back().bytes[5], 0xC1 | (9 << 1)) << "second run: ad_version 9";
}

TEST_F(CSendThreadTest, RunsThatCannotSendEndOrWaitAndStopReturns) {
  struct Row {
    const char* name;
    std::string ini;  // empty: no file
    RunOutcome outcome;
  };
  const Row rows[] = {
      {"no file", "", RunOutcome::kConfigUnreadable},
      {"no total_pic", test::IniText({"[system]", "bitrate=1"}), RunOutcome::kNoAdCount},
      {"no ad can be read", test::IniText({"[system]", "total_pic=1", "[pic-1]", "path=gone.jpg"}),
       RunOutcome::kNothingToSend},
      {"an empty catalogue", test::IniText({"[system]", "total_pic=0"}), RunOutcome::kNoAdsListed},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    testsupport::TempDir dir;
    if (!row.ini.empty()) test::WriteFile(dir.File("adv_config.ini"), row.ini);
    Destinations destinations;
    CSendThread engine(dir.Path(), clock_, destinations.Factory());
    ASSERT_TRUE(engine.Start());
    EXPECT_TRUE(test::WaitFor([&] { return engine.Outcome() == row.outcome; }));
    engine.Stop();
    EXPECT_EQ(destinations.Count(), 0u);
  }
}

TEST_F(CSendThreadTest, DestructionWhileSendingStopsTheRun) {
  {
    CSendThread engine(dir_.Path(), clock_, destinations_.Factory());
    ASSERT_TRUE(engine.Start());
    ASSERT_TRUE(test::WaitFor([&] { return destinations_.Count() >= 10; }));
  }
  // The destructor returned only once the worker had ended (no sleep can
  // show more): a send after it would be counted by now.
  const std::size_t after = destinations_.Count();
  EXPECT_EQ(destinations_.Count(), after);
}

// A pass as the boxes meet it: the ads that could be built in table order,
// each section three times in a row; the gap, the missing and the empty
// picture leave nothing on the air.
TEST_F(CSendThreadTest, APassSendsEachBuiltSectionThreeTimesInTableOrder) {
  CSendThread engine(dir_.Path(), clock_, destinations_.Factory());
  ASSERT_TRUE(engine.Start());
  constexpr std::size_t kPassSections = (1 + 3) * 3;  // a1.bmp: one section, ro.bin: three
  ASSERT_TRUE(test::WaitFor([&] {
    return test::SectionsOf(test::PacketsOf(destinations_.Datagrams())).size() > kPassSections;
  }));
  engine.Stop();
  EXPECT_EQ(engine.OnAirNow().ads, 2);
  const auto sections = test::SectionsOf(test::PacketsOf(destinations_.Datagrams()));
  ASSERT_GT(sections.size(), kPassSections);
  // table_id and section_number of one pass.
  const std::pair<int, int> expected[] = {{0, 0}, {3, 0}, {3, 1}, {3, 2}};
  for (std::size_t i = 0; i < kPassSections; ++i) {
    SCOPED_TRACE(i);
    ASSERT_GE(sections[i].bytes.size(), 7u);
    EXPECT_EQ(sections[i].bytes[0], expected[i / 3].first);
    EXPECT_EQ(sections[i].bytes[6], expected[i / 3].second);
  }
  EXPECT_EQ(sections[kPassSections].bytes[0], 0) << "the next pass starts again";
}

// A destination whose sends can be made to fail with a given errno.
class FlakyDestinations {
 public:
  CSendThread::SinkFactory Factory(sink::SocketSetup setup, int setupError) {
    return [this, setup, setupError](const sink::UdpOptions&, sink::SocketSetup& out,
                                     int& error) {
      out = setup;
      error = setupError;
      return std::make_unique<Flaky>(*this);
    };
  }
  std::atomic<int> failWith{0};  // errno of every send while set
  std::atomic<int> sends{0};

 private:
  class Flaky final : public sink::DatagramSink {
   public:
    explicit Flaky(FlakyDestinations& of) : of_(of) {}
    int SendDatagram(std::span<const std::uint8_t> d) override {
      ++of_.sends;
      if (const int error = of_.failWith.load()) {
        errno = error;
        return -1;
      }
      return static_cast<int>(d.size());
    }

   private:
    FlakyDestinations& of_;
  };
};

TEST_F(CSendThreadTest, SocketFailuresAreNamedOnceAndSendingGoesOn) {
  struct Row {
    sink::SocketSetup setup;
    int error;
    const char* line;
  };
  const Row rows[] = {
      {sink::SocketSetup::kBindFailed, EADDRNOTAVAIL,
       "Cannot bind the sending socket to 10.9.9.9: Cannot assign requested address; the stream "
       "may leave by another interface"},
      {sink::SocketSetup::kCreateFailed, EMFILE,
       "Cannot make the sending socket: Too many open files; nothing goes out in this run"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    FlakyDestinations destinations;
    testsupport::LineRecorder status;
    CSendThread engine(dir_.Path(), clock_, destinations.Factory(row.setup, row.error));
    engine.SetStatusLineTarget(status);
    engine.SetSendingAdapter(0x0909090A);  // 10.9.9.9
    ASSERT_TRUE(engine.Start());
    ASSERT_TRUE(test::WaitFor([&] { return destinations.sends.load() >= 30; }));
    engine.Stop();
    const auto lines = status.Lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), row.line), 1);
    EXPECT_TRUE(status.Contains("Sending :a1.bmp ...")) << "the passes go on";
  }
}

TEST_F(CSendThreadTest, SendsThatFailAndRecoverAreNamedOnceEach) {
  FlakyDestinations destinations;
  CSendThread engine(dir_.Path(), clock_, destinations.Factory(sink::SocketSetup::kReady, 0));
  engine.SetStatusLineTarget(status_);
  ASSERT_TRUE(engine.Start());
  ASSERT_TRUE(test::WaitFor([&] { return destinations.sends.load() >= 10; }));
  destinations.failWith.store(ENETUNREACH);
  const int failedFrom = destinations.sends.load();
  ASSERT_TRUE(test::WaitFor([&] { return destinations.sends.load() >= failedFrom + 30; }));
  destinations.failWith.store(0);
  const int workedFrom = destinations.sends.load();
  ASSERT_TRUE(test::WaitFor([&] { return destinations.sends.load() >= workedFrom + 30; }));
  engine.Stop();
  const auto lines = status_.Lines();
  const std::string failed =
      "Sending to 224.1.1.1:10001 fails: Network is unreachable; sending goes on";
  const std::string works = "Sending to 224.1.1.1:10001 works again";
  EXPECT_EQ(std::count(lines.begin(), lines.end(), failed), 1);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), works), 1);
  const auto failedAt = std::find(lines.begin(), lines.end(), failed);
  EXPECT_LT(failedAt, std::find(lines.begin(), lines.end(), works));
}

TEST_F(CSendThreadTest, ChangedAdsUnderTheSameVersionGoOutUnderTheNextAndTheFileStays) {
  CSendThread engine(dir_.Path(), clock_, destinations_.Factory());
  engine.SetStatusLineTarget(status_);
  const auto runUntilSent = [&] {
    const std::size_t from = destinations_.Count();
    ASSERT_TRUE(engine.Start());
    ASSERT_TRUE(test::WaitFor([&] { return destinations_.Count() >= from + 20; }));
    engine.Stop();
  };
  const auto lastVersionSent = [&] {
    const auto sections = test::SectionsOf(test::PacketsOf(destinations_.Datagrams()));
    return sections.empty() ? -1 : (sections.back().bytes[5] >> 1) & 0x1F;
  };
  const std::string moved =
      "The ads changed while ad_version stayed 3: they go out as ad_version 4 (adv_config.ini is left as it is)";
  const std::string file = testsupport::ReadFile(dir_.File("adv_config.ini"));

  runUntilSent();
  runUntilSent();  // nothing changed: the same version
  EXPECT_EQ(lastVersionSent(), 3);
  EXPECT_FALSE(status_.Contains(moved));

  test::WriteFile(dir_.File("a1.bmp"), test::MakeBmp(12, 7));  // replaced on disk
  runUntilSent();
  EXPECT_EQ(lastVersionSent(), 4);
  EXPECT_TRUE(status_.Contains(moved));

  runUntilSent();  // the same ads again: they stay under 4, the file under 3
  EXPECT_EQ(lastVersionSent(), 4);
  EXPECT_EQ(testsupport::ReadFile(dir_.File("adv_config.ini")), file) << "never written by the engine";
}

// A new engine on the folder stands for a restart: only the record kept in
// the folder tells it what the last one sent.
TEST_F(CSendThreadTest, APictureReplacedWhileStoppedGoesOutUnderANewVersionAfterARestart) {
  const auto runOnce = [&](testsupport::LineRecorder& status) {
    CSendThread engine(dir_.Path(), clock_, destinations_.Factory());
    engine.SetStatusLineTarget(status);
    const std::size_t from = destinations_.Count();
    ASSERT_TRUE(engine.Start());
    ASSERT_TRUE(test::WaitFor([&] { return destinations_.Count() >= from + 20; }));
    engine.Stop();
  };
  const auto lastVersionSent = [&] {
    const auto sections = test::SectionsOf(test::PacketsOf(destinations_.Datagrams()));
    return sections.empty() ? -1 : (sections.back().bytes[5] >> 1) & 0x1F;
  };
  testsupport::LineRecorder first;
  runOnce(first);
  EXPECT_EQ(lastVersionSent(), 3);
  EXPECT_TRUE(std::filesystem::exists(dir_.File(".plakor.sent")));

  testsupport::LineRecorder unchanged;
  runOnce(unchanged);  // the same ads after a restart: the same version
  EXPECT_EQ(lastVersionSent(), 3);

  test::WriteFile(dir_.File("a1.bmp"), test::MakeBmp(12, 7));  // replaced while stopped
  testsupport::LineRecorder restarted;
  runOnce(restarted);
  EXPECT_EQ(lastVersionSent(), 4);

  testsupport::LineRecorder again;
  runOnce(again);  // restarted once more, nothing changed: still what is on the air
  EXPECT_EQ(lastVersionSent(), 4);

  // Changed again while stopped, the file still at 3 as before: 3 is no new
  // version the operator chose (the record says the file held it), and it
  // carried other ads already.
  test::WriteFile(dir_.File("a1.bmp"), test::MakeBmp(13, 7));
  testsupport::LineRecorder changedAgain;
  runOnce(changedAgain);
  EXPECT_EQ(lastVersionSent(), 5);
}

// A record of what was sent that a new process cannot read (a link planted
// in its place, or not a record) leaves the version on the air unknown: the
// run sends nothing and says why; an engine that sent before goes by its own
// memory.
TEST_F(CSendThreadTest, ARecordThatCannotBeReadKeepsANewProcessSilent) {
  const struct {
    const char* name;
    bool link;
    std::string bytes;
  } cases[] = {
      {"a link planted in its place", true, ""},
      {"not a record", false, "garbage\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string record = dir_.File(".plakor.sent");
    std::filesystem::remove(record);
    const std::string elsewhere = dir_.File("elsewhere");
    test::WriteFile(elsewhere, "ad_version=3\ncontent=1\n");
    if (c.link) {
      std::filesystem::create_symlink(elsewhere, record);
    } else {
      test::WriteFile(record, c.bytes);
    }
    testsupport::LineRecorder status;
    CSendThread engine(dir_.Path(), clock_, destinations_.Factory());
    engine.SetStatusLineTarget(status);
    const std::size_t from = destinations_.Count();
    ASSERT_TRUE(engine.Start());
    ASSERT_TRUE(test::WaitFor([&] { return engine.Outcome() != RunOutcome::kBuilding; }));
    EXPECT_EQ(engine.Outcome(), RunOutcome::kSentRecordUnknown);
    EXPECT_EQ(destinations_.Count(), from) << "nothing goes on the air";
    EXPECT_NE(DescribeRunOutcome(engine.Outcome(), engine.ConfigPath(), OutcomeReader::kConsole).find(record),
              std::string::npos);
    engine.Stop();
    EXPECT_EQ(testsupport::ReadFile(elsewhere), "ad_version=3\ncontent=1\n") << "never written through";

    // Mended by hand: the next Start sends.
    std::filesystem::remove(record);
    ASSERT_TRUE(engine.Start());
    ASSERT_TRUE(test::WaitFor([&] { return destinations_.Count() >= from + 5; }));
    engine.Stop();
    std::filesystem::remove(elsewhere);
  }
}

// A version that does not fit 0..31 is named and goes out masked to its low
// five bits; a change after it goes out under the next one.
TEST_F(CSendThreadTest, AVersionThatDoesNotFitIsNamedAndSentMasked) {
  const struct {
    std::string value;
    int sent;
    int next;
  } cases[] = {{"-1", 31, 0}, {"-7", 25, 26}, {"40", 8, 9}, {"35", 3, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    testsupport::TempDir dir;
    test::WriteStandardCatalogue(dir, {"bitrate=100000"});
    std::string ini = testsupport::ReadFile(dir.File("adv_config.ini"));
    const auto at = ini.find("ad_version=3");
    ASSERT_NE(at, std::string::npos);
    ini.replace(at, 12, "ad_version=" + c.value);
    test::WriteFile(dir.File("adv_config.ini"), ini);
    Destinations destinations;
    const auto runOnce = [&](testsupport::LineRecorder& status) {
      CSendThread engine(dir.Path(), clock_, destinations.Factory());
      engine.SetStatusLineTarget(status);
      const std::size_t from = destinations.Count();
      ASSERT_TRUE(engine.Start());
      ASSERT_TRUE(test::WaitFor([&] { return destinations.Count() >= from + 20; }));
      engine.Stop();
    };
    testsupport::LineRecorder first;
    runOnce(first);
    EXPECT_TRUE(first.Contains("ad_version=" + c.value + " does not fit 0 to 31; the ads go out as version " +
                               std::to_string(c.sent)));
    auto sections = test::SectionsOf(test::PacketsOf(destinations.Datagrams()));
    ASSERT_FALSE(sections.empty());
    EXPECT_EQ((sections.back().bytes[5] >> 1) & 0x1F, c.sent);

    test::WriteFile(dir.File("a1.bmp"), test::MakeBmp(12, 7));
    testsupport::LineRecorder second;
    runOnce(second);
    sections = test::SectionsOf(test::PacketsOf(destinations.Datagrams()));
    EXPECT_EQ((sections.back().bytes[5] >> 1) & 0x1F, c.next);
    EXPECT_EQ(testsupport::ReadFile(dir.File("adv_config.ini")), ini);
  }
}

}  // namespace
}  // namespace plakor

namespace plakor {
namespace {

// Two senders with their own folders on one group, port and PID: each hears
// the other on the group and says so once, naming where it comes from.
TEST(SecondSenderTest, ASecondSenderOnTheSameGroupAndPidIsNamedOnce) {
  const std::vector<std::string> system = {"bitrate=200", "ip=224.1.1.1", "port=10051"};
  testsupport::TempDir firstDir;
  testsupport::TempDir secondDir;
  test::WriteStandardCatalogue(firstDir, system);
  test::WriteStandardCatalogue(secondDir, system);
  testsupport::LineRecorder firstStatus;
  testsupport::LineRecorder secondStatus;
  CSendThread first(firstDir.Path());
  CSendThread second(secondDir.Path());
  first.SetStatusLineTarget(firstStatus);
  second.SetStatusLineTarget(secondStatus);
  ASSERT_TRUE(first.Start());
  // Alone on the group, its own datagrams come back and are not taken for another's.
  ASSERT_TRUE(test::WaitFor([&] { return first.DatagramsSent() >= 30; }));
  EXPECT_EQ(first.OtherSenderNote(), "");

  ASSERT_TRUE(second.Start());
  ASSERT_TRUE(test::WaitFor([&] { return !first.OtherSenderNote().empty(); }));
  ASSERT_TRUE(test::WaitFor([&] { return !second.OtherSenderNote().empty(); }));
  const std::size_t sentBefore = first.DatagramsSent();
  ASSERT_TRUE(test::WaitFor([&] { return first.DatagramsSent() >= sentBefore + 30; }));
  second.Stop();
  first.Stop();
  EXPECT_TRUE(first.OtherSenderNote().starts_with("another sender is on 224.1.1.1:10051 with PID 3"));
  for (const auto* status : {&firstStatus, &secondStatus}) {
    int warnings = 0;
    for (const std::string& line : status->Lines()) {
      // The source as the kernel gives it (on this namespace's lo, no address).
      if (line.starts_with("Warning: another sender is on 224.1.1.1:10051 with PID 3, from ")) {
        ++warnings;
        EXPECT_TRUE(line.ends_with(": boxes get both streams mixed")) << line;
      }
    }
    EXPECT_EQ(warnings, 1) << "said once: " << testing::PrintToString(status->Lines());
  }
}

}  // namespace
}  // namespace plakor
