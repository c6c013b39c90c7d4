#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <future>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "common/files/UniqueFd.h"
#include "common/platform/QueuedLineWriter.h"

namespace platform {
namespace {

using namespace std::chrono_literals;

constexpr auto kHangBound = 5s;  // only to catch a hang

// A pipe whose write end goes to the writer (which keeps its own copy).
struct Pipe {
  Pipe() {
    int fds[2] = {-1, -1};
    EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    readEnd = files::UniqueFd(fds[0]);
    writeEnd = files::UniqueFd(fds[1]);
  }
  void CloseWriteEnd() { writeEnd.Close(); }
  // Everything until every write end is closed.
  std::string ReadToEnd() const {
    std::string all;
    char buffer[65536];
    ssize_t n;
    while ((n = ::read(readEnd.Get(), buffer, sizeof buffer)) > 0)
      all.append(buffer, static_cast<std::size_t>(n));
    return all;
  }
  files::UniqueFd readEnd;
  files::UniqueFd writeEnd;
};

TEST(QueuedLineWriterTest, AddNeverWaitsForAStalledOutput) {
  constexpr int kLines = 3 * static_cast<int>(QueuedLineWriter::kMaxQueuedLines);
  const std::string line(100, 'x');
  Pipe pipe;
  std::optional<QueuedLineWriter> writer(std::in_place, pipe.writeEnd.Get());
  pipe.CloseWriteEnd();

  // Nobody reads yet: the pipe fills after 64 KiB and the writer stalls.
  auto added = std::async(std::launch::async, [&] {
    for (int i = 0; i < kLines; ++i) writer->AddLine(line + "\r\n");
  });
  EXPECT_EQ(added.wait_for(kHangBound), std::future_status::ready);
  EXPECT_FALSE(writer->Flush(10ms));

  auto text = std::async(std::launch::async, [&] { return pipe.ReadToEnd(); });
  added.wait();
  EXPECT_TRUE(writer->Flush(kHangBound));
  writer.reset();
  ASSERT_EQ(text.wait_for(kHangBound), std::future_status::ready);

  // Every line arrived whole, in order, or was counted as dropped.
  std::istringstream lines(text.get());
  std::string got;
  long whole = 0;
  long dropped = 0;
  while (std::getline(lines, got)) {
    if (got == line) {
      ++whole;
    } else {
      long n = 0;
      ASSERT_EQ(std::sscanf(got.c_str(), "(%ld lines dropped)", &n), 1) << got;
      dropped += n;
    }
  }
  EXPECT_GT(dropped, 0);
  EXPECT_EQ(whole + dropped, kLines);
}

TEST(QueuedLineWriterTest, EndIsBoundedWhenTheOutputIsStalled) {
  Pipe pipe;
  auto writer = std::make_unique<QueuedLineWriter>(pipe.writeEnd.Get());
  pipe.CloseWriteEnd();
  for (int i = 0; i < 2000; ++i) writer->AddLine(std::string(100, 'y'));  // more than a pipe holds
  EXPECT_FALSE(writer->Flush(10ms));
  auto ended = std::async(std::launch::async, [&] { writer.reset(); });
  EXPECT_EQ(ended.wait_for(QueuedLineWriter::kCloseBound + kHangBound), std::future_status::ready);
  // The writer left behind finishes once the output moves again.
  const std::string all = pipe.ReadToEnd();
  EXPECT_EQ(all.size(), 2000u * 101);
  ended.wait();
}

// A prefix (a journal priority, a program name) starts every line.
TEST(QueuedLineWriterTest, PrefixStartsEveryLine) {
  Pipe pipe;
  {
    QueuedLineWriter writer(pipe.writeEnd.Get(), "warnings", "<4>tidewell: ");
    pipe.CloseWriteEnd();
    writer.AddLine("one\r\n");
    writer.AddLine("two");
  }
  EXPECT_EQ(pipe.ReadToEnd(), "<4>tidewell: one\n<4>tidewell: two\n");
}

}  // namespace
}  // namespace platform
