// Reloads asked for while the engine builds, and pictures rewritten in
// place while a reload reads them: what reaches the air, as a box decodes it.
#include <fcntl.h>
#include <sys/stat.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "plakor/engine/CSendThread.h"
#include "tests/plakor/engine/EngineTestSupport.h"
#include "tests/support/RecordingSink.h"
#include "tools/stb-monitor/stbmon/StreamMonitor.h"

namespace plakor {
namespace {

using test::Bytes;

constexpr std::size_t kPictureBytes = 12000;  // four sections
constexpr std::size_t kTwoPasses = 200;       // datagrams: each section three times, twice over

std::string Catalogue(const std::string& text) {
  return test::IniText({"[system]", "total_pic=1", "ad_version=3", "bitrate=500", "[pic-1]",
                        "path=pic.bin", "text1=" + text});
}

class ReloadRequestTest : public testing::Test {
 protected:
  void SetUp() override {
    test::WriteFile(dir_.File("adv_config.ini"), Catalogue("first"));
    test::WriteFile(dir_.File("pic.bin"), oldPicture_);
  }

  CSendThread::SinkFactory Factory() {
    return [this](const sink::UdpOptions&, sink::SocketSetup& setup, int& error) {
      setup = sink::SocketSetup::kReady;
      error = 0;
      return std::make_unique<Forward>(recorder_);
    };
  }

  // Whether a section on the air so far carries `text`.
  bool OnAir(const std::string& text) const {
    for (const auto& section : test::SectionsOf(test::PacketsOf(recorder_.Datagrams()))) {
      if (std::string(section.bytes.begin(), section.bytes.end()).find(text) != std::string::npos)
        return true;
    }
    return false;
  }

  class Forward final : public sink::DatagramSink {
   public:
    explicit Forward(sink::RecordingSink& to) : to_(to) {}
    int SendDatagram(std::span<const std::uint8_t> d) override { return to_.SendDatagram(d); }

   private:
    sink::RecordingSink& to_;
  };

  testsupport::TempDir dir_{"reload-request"};
  platform::SteadyStoppableWait clock_;
  sink::RecordingSink recorder_;
  testsupport::LineRecorder status_;
  const Bytes oldPicture_ = test::Noise(kPictureBytes, 1);
  const Bytes newPicture_ = test::Noise(kPictureBytes, 2);
};

// The files, each build held in its picture read until the test lets it go:
// builds last as long as the test wants.
class GatedPictures final : public PictureReader {
 public:
  explicit GatedPictures(std::string folder) : files_(std::move(folder)) {}
  bool ReadPicture(const std::string& path, std::size_t limit, PictureFile& out) override {
    const int build = reads_.fetch_add(1) + 1;
    EXPECT_TRUE(test::WaitFor([&] { return allowed_.load() >= build; }));
    return files_.ReadPicture(path, limit, out);
  }
  int Reads() const { return reads_.load(); }
  void Allow(int builds) { allowed_.store(builds); }

 private:
  FilePictureReader files_;
  std::atomic<int> reads_{0};
  std::atomic<int> allowed_{0};
};

// Reloads asked for every moment during long builds: each build still goes
// on the air, and the one after it takes the latest request.
TEST_F(ReloadRequestTest, AStormOfReloadsStillPutsEachBuildOnTheAir) {
  CSendThread engine(dir_.Path(), clock_, Factory());
  GatedPictures pictures(dir_.Path());
  engine.SetPictureReader(&pictures);
  engine.SetStatusLineTarget(status_);
  pictures.Allow(1);
  ASSERT_TRUE(engine.Start());
  ASSERT_TRUE(test::WaitFor([&] { return OnAir("first"); }));

  test::WriteFile(dir_.File("adv_config.ini"), Catalogue("second"));
  ASSERT_TRUE(engine.ReloadOnAir());
  ASSERT_TRUE(test::WaitFor([&] { return pictures.Reads() == 2; }));  // the build is under way
  for (int storm = 1; storm <= 10; ++storm) {  // a SIGHUP every moment of the build
    test::WriteFile(dir_.File("adv_config.ini"), Catalogue("storm-" + std::to_string(storm)));
    ASSERT_TRUE(engine.ReloadOnAir());
  }
  pictures.Allow(2);
  EXPECT_TRUE(test::WaitFor([&] { return OnAir("second"); }, std::chrono::seconds(10)))
      << "the build under way when the storm came was thrown away";
  ASSERT_TRUE(test::WaitFor([&] { return pictures.Reads() == 3; }));  // one more, not ten
  pictures.Allow(3);
  EXPECT_TRUE(test::WaitFor([&] { return OnAir("storm-10"); }));
  EXPECT_TRUE(test::WaitFor([&] { return engine.LoadsDone() == 3; }));
  engine.Stop();
  EXPECT_EQ(pictures.Reads(), 3);
  EXPECT_FALSE(OnAir("storm-9"));
}

// The clock a steady read judges a file's age by: it stands still, is set to
// the moment of each write the test makes and moves on only by the waits
// the read asks for, so real time spent elsewhere never ages a file.
class FileAgeClock {
 public:
  FileAgeClock() { Set(std::chrono::system_clock::now() + std::chrono::hours(1)); }
  std::chrono::system_clock::time_point Now() const {
    return std::chrono::system_clock::time_point(std::chrono::nanoseconds(ns_.load()));
  }
  // Just after `path` was written.
  void AtChangeOf(const std::string& path) {
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    ns_.store(std::int64_t{info.st_ctim.tv_sec} * 1'000'000'000 + info.st_ctim.tv_nsec);
  }
  void Advance(std::chrono::milliseconds span) {
    ns_.fetch_add(std::chrono::duration_cast<std::chrono::nanoseconds>(span).count());
  }

 private:
  void Set(std::chrono::system_clock::time_point at) {
    ns_.store(std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count());
  }
  std::atomic<std::int64_t> ns_{0};
};

// The picture written in place, a quarter at a time, as the reload reads it.
class PiecewiseWriter {
 public:
  PiecewiseWriter(std::string path, Bytes bytes) : path_(std::move(path)), bytes_(std::move(bytes)) {}
  // False once every piece is written.
  bool WriteNextPiece() {
    std::lock_guard lock(mutex_);
    if (written_ == kPieces) return false;
    const std::size_t size = bytes_.size() / kPieces;
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::pwrite(fd, bytes_.data() + size * written_, size,
                       static_cast<off_t>(size * written_)),
              static_cast<ssize_t>(size));
    ::close(fd);
    ++written_;
    return true;
  }

 private:
  static constexpr int kPieces = 4;
  std::mutex mutex_;
  std::string path_;
  Bytes bytes_;
  int written_ = 0;
};

// Every picture a box can put together from the air is the old one or the
// new one, never a mix, and the new one arrives.
TEST_F(ReloadRequestTest, APictureWrittenInPiecesDuringAReloadNeverGoesOutTorn) {
  PiecewiseWriter writer(dir_.File("pic.bin"), newPicture_);
  FileAgeClock clock;
  files::SteadyRead steady;
  steady.now = [&] { return clock.Now(); };
  steady.wait = [&](std::chrono::milliseconds span) {
    if (writer.WriteNextPiece()) clock.AtChangeOf(dir_.File("pic.bin"));
    else clock.Advance(span);
  };
  FilePictureReader pictures(dir_.Path(), steady);
  CSendThread engine(dir_.Path(), clock_, Factory());
  engine.SetPictureReader(&pictures);
  engine.SetStatusLineTarget(status_);
  ASSERT_TRUE(engine.Start());
  ASSERT_TRUE(test::WaitFor([&] { return recorder_.Datagrams().size() >= kTwoPasses; }));

  ASSERT_TRUE(writer.WriteNextPiece());  // the reload comes after the first quarter
  clock.AtChangeOf(dir_.File("pic.bin"));
  ASSERT_TRUE(engine.ReloadOnAir());
  ASSERT_TRUE(test::WaitFor([&] { return engine.LoadsDone() == 2; }));
  const std::size_t switched = recorder_.Datagrams().size();
  ASSERT_TRUE(test::WaitFor([&] { return recorder_.Datagrams().size() >= switched + kTwoPasses; }));
  engine.Stop();
  EXPECT_EQ(engine.ReloadProblem(), "");

  stbmon::StreamMonitor monitor;
  int oldSeen = 0;
  int newSeen = 0;
  std::int64_t nowMs = 0;
  for (const Bytes& datagram : recorder_.Datagrams()) {
    monitor.FeedDatagram(datagram, ++nowMs);
    const auto table = monitor.AdTables().find(0);
    if (table == monitor.AdTables().end() || !table->second.Complete()) continue;
    const Bytes picture = table->second.Picture();
    ASSERT_TRUE(picture == oldPicture_ || picture == newPicture_) << "a torn picture on the air";
    (picture == oldPicture_ ? oldSeen : newSeen)++;
  }
  EXPECT_GT(oldSeen, 0);
  EXPECT_GT(newSeen, 0);
}

// A picture that never holds still during the reload: the ads on the air
// stay, and the operator is told why.
TEST_F(ReloadRequestTest, APictureThatKeepsChangingLeavesTheAdsOnTheAir) {
  // An editor that saves again at every wait of the read.
  FileAgeClock clock;
  std::uint8_t seed = 10;
  files::SteadyRead steady;
  steady.now = [&] { return clock.Now(); };
  steady.wait = [&](std::chrono::milliseconds) {
    test::WriteFile(dir_.File("pic.bin"), test::Noise(kPictureBytes, ++seed));
    clock.AtChangeOf(dir_.File("pic.bin"));
  };
  FilePictureReader pictures(dir_.Path(), steady);
  CSendThread engine(dir_.Path(), clock_, Factory());
  engine.SetPictureReader(&pictures);
  engine.SetStatusLineTarget(status_);
  ASSERT_TRUE(engine.Start());
  ASSERT_TRUE(test::WaitFor([&] { return OnAir("first"); }));
  test::WriteFile(dir_.File("adv_config.ini"), Catalogue("second"));
  test::WriteFile(dir_.File("pic.bin"), newPicture_);
  clock.AtChangeOf(dir_.File("pic.bin"));
  ASSERT_TRUE(engine.ReloadOnAir());
  ASSERT_TRUE(test::WaitFor([&] { return engine.LoadsDone() == 2; }));
  const std::string problem =
      dir_.File("pic.bin") + " kept changing while it was read (is it still being written?)";
  EXPECT_EQ(engine.ReloadProblem(), problem);
  EXPECT_TRUE(status_.Contains("Reload refused: " + problem + "; the ads on the air stay"));
  const std::size_t refused = recorder_.Datagrams().size();
  ASSERT_TRUE(test::WaitFor([&] { return recorder_.Datagrams().size() >= refused + 40; }));
  engine.Stop();
  EXPECT_FALSE(OnAir("second"));
}

}  // namespace
}  // namespace plakor
