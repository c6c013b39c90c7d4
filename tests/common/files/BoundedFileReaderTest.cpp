/*
 * Checks three kinds of bounded read: a whole read into a string, a prefix read into bytes that
 * also reports the file's full length, and steady variants that take a SteadyRead policy made of a
 * clock and a wait. A fault comes back as a ReadFault whose Describe text names the path, and the
 * output buffer is left as it was. The steady tests never sleep. SteadyFixture adds an offset to
 * the real clock and grows it by each span the read asks to wait. It then runs a callback that may
 * rewrite the file and reset the offset, so the file looks just modified.
 */
#include "common/files/BoundedFileReader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <functional>

#include "tests/support/TempDir.h"
#include "tests/support/TestFiles.h"

namespace files {
namespace {

using testsupport::TempDir;

TEST(BoundedFileReaderTest, ReadsARegularFileWhole) {
  TempDir dir("bounded-read");
  const std::string path = dir.File("adv_config.ini");
  testsupport::WriteFile(path, "[system]\r\ntotal_pic=1\r\n");
  ::chmod(path.c_str(), 0444);  // read-only is still read
  std::string bytes;
  const ReadOutcome read = ReadWholeFile(path, kMaxDataFileBytes, bytes);
  ASSERT_TRUE(read.Ok()) << read.Describe(path);
  EXPECT_EQ(bytes, "[system]\r\ntotal_pic=1\r\n");
}

// Anything but a regular file within the bound is refused at once and named:
// a FIFO without a writer must not block, a device must not be read forever.
TEST(BoundedFileReaderTest, RefusesWhatIsNotABoundedRegularFile) {
  TempDir dir("bounded-read");
  const std::string fifo = dir.File("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string zeroLink = dir.File("zero");
  // The link itself is followed here, and it is its target, a device, that gets refused.
  ASSERT_EQ(::symlink("/dev/zero", zeroLink.c_str()), 0);
  const std::string big = dir.File("big");
  // This is one byte past the bound of 100 passed below, so its size alone makes it kTooLarge.
  testsupport::WriteFile(big, std::string(101, 'x'));

  struct Case {
    std::string path;
    ReadFault fault;
    std::string message;
  };
  const Case cases[] = {
      {fifo, ReadFault::kNotRegular, fifo + " is not a regular file"},
      {zeroLink, ReadFault::kNotRegular, zeroLink + " is not a regular file"},
      {dir.Path(), ReadFault::kNotRegular, dir.Path() + " is not a regular file"},
      {big, ReadFault::kTooLarge, big + " is larger than 100 bytes"},
      {dir.File("missing"), ReadFault::kOpenFailed,
       "cannot open " + dir.File("missing") + ": No such file or directory"},
  };
  for (const Case& c : cases) {
    // A sentinel that every fault must leave in place.
    std::string bytes = "untouched";
    const ReadOutcome read = ReadWholeFile(c.path, 100, bytes);
    EXPECT_EQ(read.fault, c.fault) << c.path;
    EXPECT_EQ(read.Describe(c.path), c.message);
    EXPECT_EQ(bytes, "untouched");
  }
}

TEST(BoundedFileReaderTest, PrefixReadStopsAtTheLimitAndTellsTheWholeLength) {
  TempDir dir("bounded-read");
  const std::string path = dir.File("picture.jpg");
  testsupport::WriteFile(path, "0123456789");
  std::vector<std::uint8_t> bytes;
  // Ten bytes with a limit of 4: bytes holds 0123 while fileBytes still reports 10.
  const ReadOutcome read = ReadFilePrefix(path, 4, bytes);
  ASSERT_TRUE(read.Ok());
  EXPECT_EQ(read.fileBytes, 10u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "0123");

  const std::string fifo = dir.File("fifo.jpg");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // A FIFO with no writer is refused rather than opened for a read that would block.
  EXPECT_EQ(ReadFilePrefix(fifo, 4, bytes).fault, ReadFault::kNotRegular);
}

}  // namespace
}  // namespace files

namespace files {
namespace {

// A picture rewritten in place in four pieces while it is read: the steady
// read waits until the writer is done, and never hands out half of each.
class PiecewiseWriter {
 public:
  PiecewiseWriter(std::string path, std::string newBytes, int pieces)
      : path_(std::move(path)), bytes_(std::move(newBytes)), pieces_(pieces) {}

  // Splits the bytes evenly: 4000 in 4 pieces gives 1000 each, at offsets 0, 1000, 2000 and 3000,
  // and the last piece also takes any remainder left by the division.
  void WriteNextPiece() {
    const std::size_t size = bytes_.size() / pieces_;
    const std::size_t at = size * written_;
    const std::size_t length = written_ + 1 == pieces_ ? bytes_.size() - at : size;
    // There is no O_TRUNC, so the file keeps its length and its old bytes, and pwrite overwrites
    // only one range in place.
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, bytes_.data() + at, length, static_cast<off_t>(at)),
              static_cast<ssize_t>(length));
    ::close(fd);
    ++written_;
  }
  bool Done() const { return written_ == pieces_; }

 private:
  std::string path_;
  std::string bytes_;
  int pieces_;
  int written_ = 0;
};

// The clock the read judges the file's age by: the real one, moved on by
// the waits the read asks for and brought back by each write.
struct SteadyFixture {
  std::chrono::milliseconds ahead{0};
  int waits = 0;

  SteadyRead Policy(std::function<void()> onWait) {
    SteadyRead steady;
    steady.now = [this] { return std::chrono::system_clock::now() + ahead; };
    // No real sleep happens: the requested span is added to the clock offset, and then the
    // callback runs.
    steady.wait = [this, onWait = std::move(onWait)](std::chrono::milliseconds span) {
      ++waits;
      ahead += span;
      onWait();
    };
    return steady;
  }
};

TEST(SteadyReadTest, AFileRewrittenInPiecesIsReadOnlyOnceWhole) {
  TempDir dir("steady-read");
  const std::string path = dir.File("picture.jpg");
  const std::string oldBytes(4000, 'o');
  const std::string newBytes(4000, 'n');
  testsupport::WriteFile(path, oldBytes);
  PiecewiseWriter writer(path, newBytes, 4);
  // The file starts as one new piece and three old ones, a mix the read must never return.
  writer.WriteNextPiece();  // the reload comes after the first piece
  SteadyFixture fixture;
  const SteadyRead steady = fixture.Policy([&] {
    if (writer.Done()) return;
    writer.WriteNextPiece();
    // Resetting the offset makes the file's modification time look current, so the read waits
    // again.
    fixture.ahead = std::chrono::milliseconds(0);  // just written
  });

  std::vector<std::uint8_t> bytes;
  const ReadOutcome read = ReadFilePrefixSteady(path, 1 << 20, bytes, steady);
  ASSERT_TRUE(read.Ok()) << read.Describe(path);
  EXPECT_TRUE(writer.Done());
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), newBytes);
  EXPECT_EQ(fixture.waits, 4);  // three pieces still to come, then one quiet
}

TEST(SteadyReadTest, AFileThatKeepsChangingIsRefusedAndNamed) {
  TempDir dir("steady-read");
  const std::string path = dir.File("config.txt");
  testsupport::WriteFile(path, "IPTV multicast IP List\r\n");
  SteadyFixture fixture;
  int edits = 0;
  const SteadyRead steady = fixture.Policy([&] {
    // Every wait brings new contents, so the file never stays unchanged between two looks.
    testsupport::WriteFile(path, "edit " + std::to_string(++edits));
    fixture.ahead = std::chrono::milliseconds(0);
  });
  std::string bytes = "untouched";
  const ReadOutcome read = ReadWholeFileSteady(path, kMaxDataFileBytes, bytes, steady);
  EXPECT_EQ(read.fault, ReadFault::kChanging);
  EXPECT_EQ(read.Describe(path), path + " kept changing while it was read (is it still being written?)");
  EXPECT_EQ(bytes, "untouched");
  // The read gives up after exactly kAttempts waits.
  EXPECT_EQ(fixture.waits, SteadyRead::kAttempts);
}

TEST(SteadyReadTest, AFileAtRestIsReadAtOnce) {
  TempDir dir("steady-read");
  const std::string path = dir.File("adv_config.ini");
  testsupport::WriteFile(path, "[system]\r\n");
  SteadyFixture fixture;
  // With the clock an hour ahead, the file already looks long unmodified, so it is read with no
  // wait.
  fixture.ahead = std::chrono::hours(1);
  std::string bytes;
  ASSERT_TRUE(ReadWholeFileSteady(path, kMaxDataFileBytes, bytes, fixture.Policy([] {})).Ok());
  EXPECT_EQ(bytes, "[system]\r\n");
  EXPECT_EQ(fixture.waits, 0);
  // Errors are the plain read's.
  EXPECT_EQ(ReadWholeFileSteady(dir.File("missing"), 10, bytes, fixture.Policy([] {})).fault,
            ReadFault::kOpenFailed);
}

}  // namespace
}  // namespace files
