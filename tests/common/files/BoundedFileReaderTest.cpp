#include "common/files/BoundedFileReader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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
  ASSERT_EQ(::symlink("/dev/zero", zeroLink.c_str()), 0);
  const std::string big = dir.File("big");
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
  const ReadOutcome read = ReadFilePrefix(path, 4, bytes);
  ASSERT_TRUE(read.Ok());
  EXPECT_EQ(read.fileBytes, 10u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "0123");

  const std::string fifo = dir.File("fifo.jpg");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(ReadFilePrefix(fifo, 4, bytes).fault, ReadFault::kNotRegular);
}

}  // namespace
}  // namespace files
