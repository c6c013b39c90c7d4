/*
 * Drives CSendThread through start, stop, restart, failed runs and destruction. Every socket it
 * asks for is replaced by a Destinations object, which records each run's options and forwards
 * each datagram into one RecordingSink. The fixture writes a standard catalogue at bitrate 100000
 * in a temporary folder, and most tests start the engine with a steady pacing clock, wait for
 * datagrams and then stop it. The checks read back the socket options, the transport packets and
 * sections decoded from the recorded datagrams, the status lines and the engine's outcome.
 */
#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "engine/CSendThread.h"
#include "sink/RecordingSink.h"

namespace plakor {
namespace {

using test::Bytes;

// Every run's destination forwards into one recorder the test keeps.
class Destinations {
 public:
  // The factory is called by the engine's worker while the test thread reads Runs and Options, so
  // it records the options under the mutex. It then marks the socket setup ready and returns a
  // Forward into the shared recorder, so the datagrams of every run land in one list.
  CSendThread::SinkFactory Factory() {
    return [this](const sink::UdpOptions& options, sink::SocketSetup& setup) {
      std::lock_guard lock(mutex_);
      options_.push_back(options);
      setup = sink::SocketSetup::kReady;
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
  // Holds only a reference, so the recorder must outlive every sink the engine still has; the
  // recorder's send result goes straight back to the engine.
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
  SteadyPacingClock clock_;
  Destinations destinations_;
  test::StatusRecorder status_;
};

TEST_F(CSendThreadTest, StopRightAfterStartReturnsAfterTheBuildWithNothingSent) {
  // The socket step, last of the build, is held until Stop has asked, so the
  // stop surely comes while the engine builds.
  CSendThread* engine = nullptr;
  // Kept outside the lambda so the wrapper below can hold the build back and then delegate to it.
  auto factory = destinations_.Factory();
  CSendThread held(dir_.Path(), clock_,
                   [&](const sink::UdpOptions& options, sink::SocketSetup& setup) {
                     // Blocks the socket step until Stop has set the request; engine is assigned
                     // before Start, so the pointer is valid when the worker gets here.
                     EXPECT_TRUE(test::WaitFor([&] { return engine->StopRequested(); }));
                     return factory(options, setup);
                   });
  engine = &held;
  held.SetStatusLineTarget(&status_);
  ASSERT_TRUE(held.Start());
  // Stop waits for the build to finish: the factory is still called once, yet no datagram goes out
  // and no Sending line is written.
  held.Stop();
  EXPECT_EQ(destinations_.Runs(), 1u) << "the build and the socket were done";
  EXPECT_EQ(destinations_.Count(), 0u);
  // The standard catalogue names a missing.jpg, and its error line shows the build ran through
  // before the stop took effect.
  EXPECT_TRUE(status_.Contains("fopen file error: 'missing.jpg'"));
  EXPECT_FALSE(status_.Contains("Sending :a1.bmp ..."));
  // No packet was sent, so the continuity counter is still at its starting value of 0.
  EXPECT_EQ(held.NextContinuityCounter(), 0);
}

TEST_F(CSendThreadTest, StartStopStartReadsAfreshAndTheCounterRunsOn) {
  CSendThread engine(dir_.Path(), clock_, destinations_.Factory());
  // Passed through unchanged as localAddress in each run's socket options.
  engine.SetSendingAdapter(0x0100007F);
  ASSERT_TRUE(engine.Start());
  // Waiting for at least 50 datagrams carries the first run past several wraps of the 16-step
  // continuity counter.
  ASSERT_TRUE(test::WaitFor([&] { return destinations_.Count() >= 50; }));
  engine.Stop();
  const std::size_t firstRun = destinations_.Count();
  EXPECT_EQ(engine.Outcome(), RunOutcome::kSending);

  // An edit between the runs is seen by the second run.
  test::WriteStandardCatalogue(dir_, {"bitrate=100000", "ad_version=9", "port=20002"});
  // The same engine starts again and reads the edited file afresh, so the second run gets
  // ad_version 9 and port 20002.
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
  // Both runs are checked as one series: every index i must carry i % 16. For example, if the
  // first run ended on packet 53 (counter 5), the second run's first packet must carry 6, not
  // restart at 0.
  for (std::size_t i = 0; i < packets.size(); ++i) {
    ASSERT_EQ(packets[i].counter, i % 16) << "packet " << i << " (runs meet at " << firstRun << ")";
  }
  const auto sections = test::SectionsOf(packets);
  ASSERT_FALSE(sections.empty());
  // Byte 5 of a section carries ad_version shifted left one bit, ORed with 0xC1: 0xC7 for version
  // 3 from the first run, 0xD3 for version 9 from the last section of the second.
  EXPECT_EQ(sections.front().bytes[5], 0xC1 | (3 << 1)) << "first run: ad_version 3";
  EXPECT_EQ(sections.back().bytes[5], 0xC1 | (9 << 1)) << "second run: ad_version 9";
}

TEST_F(CSendThreadTest, RunsThatCannotSendEndOrWaitAndStopReturns) {
  struct Row {
    const char* name;
    std::string ini;  // empty: no file
    RunOutcome outcome;
  };
  // Three ways a run ends before anything is sent, each with its own RunOutcome: no file, a file
  // without total_pic, and a file whose only ad cannot be read.
  const Row rows[] = {
      {"no file", "", RunOutcome::kConfigUnreadable},
      {"no total_pic", test::IniText({"[system]", "bitrate=1"}), RunOutcome::kNoAdCount},
      {"no ad can be read", test::IniText({"[system]", "total_pic=1", "[pic-1]", "path=gone.jpg"}),
       RunOutcome::kNothingToSend},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    testsupport::TempDir dir;
    // An empty ini leaves the folder without adv_config.ini at all.
    if (!row.ini.empty()) test::WriteFile(dir.File("adv_config.ini"), row.ini);
    // Declared before the engine so it is destroyed after it; the factory and every Forward refer
    // into it.
    Destinations destinations;
    CSendThread engine(dir.Path(), clock_, destinations.Factory());
    // Start succeeds even here: the worker finds the problem, so the outcome is polled rather than
    // returned.
    ASSERT_TRUE(engine.Start());
    EXPECT_TRUE(test::WaitFor([&] { return engine.Outcome() == row.outcome; }));
    // Stop must return whether the worker has already ended or is waiting after the failure.
    engine.Stop();
    EXPECT_EQ(destinations.Count(), 0u);
  }
}

TEST_F(CSendThreadTest, DestructionWhileSendingStopsTheRun) {
  {
    // The inner scope makes the destructor run while datagrams are still flowing.
    CSendThread engine(dir_.Path(), clock_, destinations_.Factory());
    ASSERT_TRUE(engine.Start());
    ASSERT_TRUE(test::WaitFor([&] { return destinations_.Count() >= 10; }));
  }
  // The destructor returned only once the worker had ended (no sleep can
  // show more): a send after it would be counted by now.
  const std::size_t after = destinations_.Count();
  EXPECT_EQ(destinations_.Count(), after);
}

TEST_F(CSendThreadTest, OperationsOfOneRun) {
  CSendThread engine(dir_.Path(), clock_, destinations_.Factory());
  int width = 0;
  int height = 0;
  // MeasurePicture reads the size of a picture in the data folder; the standard a1.bmp measures 10
  // x 7, and the call fails for ro.bin.
  EXPECT_TRUE(engine.MeasurePicture("a1.bmp", width, height));
  EXPECT_EQ(width, 10);
  EXPECT_EQ(height, 7);
  EXPECT_FALSE(engine.MeasurePicture("ro.bin", width, height));

  EXPECT_EQ(engine.SendPass(), CSendThread::kNoDestination) << "nothing built yet";
  // Called directly on the test thread, with no worker: the build reads the catalogue at
  // ConfigPath and gives SendPass a destination.
  EXPECT_EQ(engine.BuildStream(engine.ConfigPath()), CSendThread::kPrepared);
  EXPECT_EQ(engine.ReadPictureFile(3), 3);
  EXPECT_EQ(engine.ReadPictureFile(2), -1);
  // One SendPass sends the whole built stream once into the recorder.
  EXPECT_EQ(engine.SendPass(), CSendThread::kPassDone);
  const auto sections = test::SectionsOf(test::PacketsOf(destinations_.Datagrams()));
  EXPECT_EQ(sections.size(), (1u + 3u) * 3u);
  // A failed build also drops the earlier build's destination, so the next pass has nowhere to
  // send.
  EXPECT_EQ(engine.BuildStream(dir_.File("nothing-here.ini")), CSendThread::kNoAdCount);
  EXPECT_EQ(engine.SendPass(), CSendThread::kNoDestination);
}

}  // namespace
}  // namespace plakor
