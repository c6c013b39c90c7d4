/*
 * Checks the one-field-per-line status file: writing, reading and parsing it, and the helpers that
 * judge a publisher from its fields, the file's age and whether its pid lives. StatusPublisher
 * ties these together. It writes program, pid, state, status and extra fields, skips a write when
 * nothing has changed, and reports a failure to write once to the given error stream.
 */
#include "common/files/StatusFile.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "tests/support/TempDir.h"
#include "tests/support/TestFiles.h"

namespace files {
namespace {

TEST(StatusFileTest, FieldsComeBackAsWrittenOneLineEach) {
  // Each row pairs the fields that are written with what reading gives back; the two differ only
  // where a value held a line break.
  const struct {
    StatusFields written;
    StatusFields read;
  } rows[] = {
      {{{"pid", "42"}, {"status", "on air: 2 ads, ad_version 3"}},
       {{"pid", "42"}, {"status", "on air: 2 ads, ad_version 3"}}},
      {{{"status", "a=b"}}, {{"status", "a=b"}}},                  // only the first '=' splits
      {{{"status", "two\nlines\r\n"}}, {{"status", "two lines  "}}},  // never a line of its own
      {{{"empty", ""}}, {{"empty", ""}}},
      {{}, {}},
  };
  // A fresh folder for each row keeps a file written by one row from being read by the next.
  for (const auto& row : rows) {
    testsupport::TempDir dir;
    ASSERT_TRUE(WriteStatusFile(dir.File(".status"), row.written).Ok());
    const auto read = ReadStatusFile(dir.File(".status"));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, row.read);
  }
}

TEST(StatusFileTest, ReadingTakesCrLfSkipsOddLinesAndTellsAMissingFile) {
  // CRLF endings are accepted, a line without '=' and a blank line are dropped, and a last line
  // with no newline is still read.
  EXPECT_EQ(ParseStatus("state=sending\r\nnot a field\r\n\r\npid=7"),
            (StatusFields{{"state", "sending"}, {"pid", "7"}}));
  EXPECT_EQ(StatusValue({{"state", "stopped"}}, "state"), "stopped");
  // A key that is not present reads as an empty string, the same as a key whose value is empty.
  EXPECT_EQ(StatusValue({{"state", "stopped"}}, "pid"), "");
  testsupport::TempDir dir;
  // A missing file gives no value at all, unlike a file with no fields, which reads as an empty
  // list.
  EXPECT_FALSE(ReadStatusFile(dir.File("none")).has_value());
}

TEST(StatusFileTest, APublisherThatEndedWithoutSayingSoIsGone) {
  using std::chrono::seconds;
  const StatusFields sending = {{"pid", "7"}, {"state", "sending"}};
  const StatusFields waiting = {{"pid", "7"}, {"state", "waiting"}};
  const StatusFields stopped = {{"pid", "7"}, {"state", "stopped"}};
  // The rows show the order of the judgement: no fields give kNoStatus and "stopped" wins whatever
  // the age or pid. Otherwise the publisher is running only while its pid lives and the file is at
  // most kStatusStaleAfter old; the bound itself still counts as running.
  const struct {
    std::optional<StatusFields> fields;
    seconds age;
    bool lives;
    PublisherState judged;
  } rows[] = {
      {std::nullopt, seconds(0), false, PublisherState::kNoStatus},
      {sending, seconds(0), true, PublisherState::kRunning},
      {waiting, kStatusStaleAfter, true, PublisherState::kRunning},
      {sending, kStatusStaleAfter + seconds(1), true, PublisherState::kGone},  // a stale file
      {sending, seconds(0), false, PublisherState::kGone},                     // a dead process
      {stopped, seconds(0), false, PublisherState::kStopped},
      {stopped, seconds(3600), true, PublisherState::kStopped},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(JudgePublisher(row.fields, row.age, row.lives), row.judged) << row.age.count() << " " << row.lives;
  }
}

TEST(StatusFileTest, ALivingProcessAndAFileAgeAreTold) {
  EXPECT_TRUE(ProcessLives(std::to_string(::getpid())));
  // The child exits at once, and once waitpid has reaped it its pid names no process, so
  // ProcessLives must say false.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);
  EXPECT_FALSE(ProcessLives(std::to_string(child))) << "reaped, so gone";
  // Empty, non-numeric, zero, negative and part-numeric pids are all refused.
  for (const char* odd : {"", "abc", "0", "-1", "12x"}) EXPECT_FALSE(ProcessLives(odd)) << odd;

  testsupport::TempDir dir;
  EXPECT_FALSE(FileAge(dir.File(".status")).has_value());
  ASSERT_TRUE(WriteStatusFile(dir.File(".status"), {{"pid", "7"}}).Ok());
  EXPECT_LE(*FileAge(dir.File(".status")), std::chrono::seconds(1));
  // Setting the modification time five minutes back must give an age of at least 299 seconds,
  // which leaves a second for clock slack.
  std::filesystem::last_write_time(dir.File(".status"),
                                   std::filesystem::file_time_type::clock::now() - std::chrono::minutes(5));
  EXPECT_GE(*FileAge(dir.File(".status")), std::chrono::seconds(299));
}

// A sender's publisher writes what changed, not what it said already, and
// says once that it cannot write.
TEST(StatusFileTest, APublisherWritesChangesAndSaysOnceThatItCannotWrite) {
  testsupport::TempDir dir;
  const std::string path = dir.File(".prog.status");
  std::FILE* err = std::fopen(dir.File("err").c_str(), "w");
  ASSERT_NE(err, nullptr);
  // The error stream is a file, so the test can count afterwards how many lines were reported.
  StatusPublisher publisher(path, "prog", err);
  publisher.Publish("sending", "on air: 2", {{"ads", "2"}});
  const auto written = ReadStatusFile(path);
  ASSERT_TRUE(written);
  EXPECT_EQ(*written, (StatusFields{{"program", "prog"},
                                    {"pid", std::to_string(::getpid())},
                                    {"state", "sending"},
                                    {"status", "on air: 2"},
                                    {"ads", "2"}}));
  // The same again, and a refresh, before the file is due: nothing written.
  std::filesystem::remove(path);
  publisher.Publish("sending", "on air: 2", {{"ads", "2"}});
  publisher.Refresh();
  EXPECT_FALSE(ReadStatusFile(path));
  // A new state is written at once, without waiting for the file to come due.
  publisher.Publish("stopped", "stopped");
  EXPECT_EQ(StatusValue(*ReadStatusFile(path), "state"), "stopped");

  // Writing to a folder that does not exist fails on each publish, yet the error stream must hold
  // a single line that starts with the program name.
  StatusPublisher nowhere(dir.File("no/such/folder/.prog.status"), "prog", err);
  nowhere.Publish("sending", "on air: 1");
  nowhere.Publish("sending", "on air: 2");
  std::fclose(err);
  const std::string said = testsupport::ReadFile(dir.File("err"));
  EXPECT_TRUE(said.starts_with("prog: ")) << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

}  // namespace
}  // namespace files
