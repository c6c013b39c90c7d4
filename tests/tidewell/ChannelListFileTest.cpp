/*
 * Exercises the channel-list file on disk. SaveChannelList writes the bytes FormatChannelList
 * produces, and ReadChannelListFile fills a ChannelListRead and reports through a
 * RecordingMessages. ReadFileIntoTable carries a read into a ChannelTable only when the load
 * succeeds. ChannelListStore adds three things to saving: a check that the file still holds what
 * the table was taken from, an optional one-time .bak copy, and write-back of lines the reader did
 * not take, each placed after the record it followed. Each test builds its files in a TempDir, and
 * table tests call TakeUpdateRequest first so that only the load under test can raise a request.
 */
#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

#include <filesystem>
#include <optional>

#include "tests/tidewell/TestSupport.h"
#include "tests/support/TempDir.h"
#include "tidewell/ChannelListFile.h"
#include "tidewell/ChannelListFormatter.h"
#include "tidewell/ChannelListStore.h"
#include "tidewell/ChannelTable.h"

namespace tidewell {
namespace {

using test::MakeEntry;
using test::ReadFile;
using test::RecordingMessages;
using test::WriteFile;
using testsupport::TempDir;

// Builds a list whose entries cover the awkward cases: non-ASCII bytes in name and remark, a
// zero-padded address, an empty name and remark with a three-part address and port 0, and '#'
// inside both name and remark. The last two entries hold values outside their wire fields, which
// the reader warns of but still takes.
ChannelList SampleList() {
  ChannelList list;
  list.sendPeriodMs = 250;
  list.version = 17;
  list.orderByNumber = false;  // keep the order as given
  list.Append(ChannelEntry{101, "News", "224.1.1.5", 5000, "city", 1, 0});
  list.Append(ChannelEntry{7, "\xBA\xFE\xC4\xCF\xCE\xC0\xCA\xD3", "224.001.001.001", 5002,
                           "\xD6\xD0", 2, 1});
  list.Append(ChannelEntry{-3, "", "1.2.3", 0, "", -1, 0});
  list.Append(ChannelEntry{70000, "x#y", "239.255.0.1", 65535, "a#b", 65536, 1});
  return list;
}

// The round trip must give back every entry even though reading warns. Only the zero-padded
// address changes, because the reader stores each octet as its decimal value.
TEST(ChannelListFileTest, WrittenFileReadsBackToTheSameTable) {
  TempDir dir;
  const std::string path = dir.File("config.txt");
  const ChannelList saved = SampleList();
  // ASSERT stops the test here, since reading a file that was never written would only report
  // failures that have nothing to do with the format.
  ASSERT_EQ(SaveChannelList(path, saved), SaveResult::kSaved);

  // The seven warnings come from two entries. The third gives five (program -3, 1.2.3 not being
  // four numbers, 1.2.3 not multicast, port 0, group -1) and the fourth gives two (program 70000,
  // group 65536). Port 65535 and the second entry's address warn of nothing.
  RecordingMessages messages;
  ChannelListRead read;
  EXPECT_EQ(ReadChannelListFile(path, read, messages).count, saved.Count());
  EXPECT_TRUE(messages.messages.empty());
  // The last entry's values do not fit their fields; 1.2.3 with port 0 is
  // no address the boxes can join.
  EXPECT_EQ(messages.warnings.size(), 7u);
  ChannelList loaded;
  // ApplyTo copies the entries and whichever settings the file held, so loaded also takes the
  // saved send period, version and order flag, and must equal the whole saved list.
  read.ApplyTo(loaded);
  ChannelList expected = saved;
  ChannelEntry padded = saved.Entries()[1];
  padded.address = "224.1.1.1";  // zero-padded octets read as their decimal value
  expected.Replace(1, padded);
  EXPECT_EQ(loaded, expected);
}

// A default list writes send period 10, version 0 and index 1. Every line, the header included,
// ends in CRLF, and the list closes with "@end#".
TEST(ChannelListFileTest, WriterFormatIsExact) {
  ChannelList list;
  list.Append(ChannelEntry{101, "News", "224.1.1.5", 5000, "city", 1, 0});
  EXPECT_EQ(FormatChannelList(list),
            "IPTV multicast IP List\r\n@freq:10#\r\n@version:0#\r\n@index:1#\r\n"
            "@mcast:101:News:224.1.1.5:5000:city:1:0#\r\n@end#\r\n");
}

TEST(ChannelListFileTest, SaveReplacesTheFileAndLeavesNoTemporary) {
  TempDir dir;
  const std::string path = dir.File("config.txt");
  WriteFile(path, "old contents");
  ::chmod(path.c_str(), 0640);
  const ChannelList list = SampleList();
  ASSERT_EQ(SaveChannelList(path, list), SaveResult::kSaved);
  EXPECT_EQ(ReadFile(path), FormatChannelList(list));
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  // Exactly one entry in the folder means no temporary file is left beside the list after a
  // successful save.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

// The two outcomes fail at different steps. A missing parent folder fails at creating the new file
// (kCreateFailed). A folder at the target path fails only when the finished file is moved over it
// (kRenameFailed).
TEST(ChannelListFileTest, FailedSaveLeavesTheOldFileAndSaysSo) {
  TempDir dir;
  EXPECT_EQ(SaveChannelList(dir.File("missing/config.txt"), SampleList()),
            SaveResult::kCreateFailed);

  // A folder where the file should be cannot be replaced.
  const std::string blocked = dir.File("config.txt");
  std::filesystem::create_directory(blocked);
  WriteFile(blocked + "/keep", "kept");
  EXPECT_EQ(SaveChannelList(blocked, SampleList()), SaveResult::kRenameFailed);
  EXPECT_EQ(ReadFile(blocked + "/keep"), "kept");
  // The single entry is the blocked folder itself, so the file written before the failed move has
  // been removed.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

// A read that cannot open its file still empties the ChannelListRead passed in: the stale entry
// and any settings go, so a caller never takes earlier data for this file's.
TEST(ChannelListFileTest, UnopenableFileGivesNothingAndNoMessage) {
  TempDir dir;
  RecordingMessages messages;
  ChannelListRead read;
  read.entries.push_back(MakeEntry(1, "stale"));
  // A missing file returns count 0 without a message. Only the case below, where something exists
  // but is not a regular file, is reported.
  EXPECT_EQ(ReadChannelListFile(dir.File("config.txt"), read, messages).count, 0u);
  EXPECT_TRUE(read.entries.empty());
  EXPECT_FALSE(read.sendPeriodMs);
  EXPECT_TRUE(messages.messages.empty());
  // What is there but is no regular file (a folder, a FIFO) is named.
  EXPECT_EQ(ReadChannelListFile(dir.Path(), read, messages).count, 0u);
  EXPECT_EQ(messages.messages, std::vector<std::string>{dir.Path() + " is not a regular file"});
}

// Reading needs only read permission: a file set to 0444 after saving still gives back every
// sample entry.
TEST(ChannelListFileTest, ReadOnlyFileIsRead) {
  TempDir dir;
  const std::string path = dir.File("config.txt");
  ASSERT_EQ(SaveChannelList(path, SampleList()), SaveResult::kSaved);
  ::chmod(path.c_str(), 0444);
  RecordingMessages messages;
  ChannelListRead read;
  EXPECT_EQ(ReadChannelListFile(path, read, messages).count, SampleList().Count());
}

TEST(ChannelListFileTest, EmptyFileNamesThePath) {
  TempDir dir;
  const std::string path = dir.File("config.txt");
  WriteFile(path, "");
  RecordingMessages messages;
  ChannelListRead read;
  EXPECT_EQ(ReadChannelListFile(path, read, messages).count, 0u);
  ASSERT_EQ(messages.messages.size(), 1u);
  EXPECT_EQ(messages.messages[0], path + ":1: 错误的配置文件:" + path + ",;");
}

// Each case starts from a table with one entry and no pending update request. A failed load must
// leave both as they are, and DescribeLoadFailure must give a reason that matches the status.
TEST(ChannelListFileTest, ListsThatCannotBeLoadedAreNamedAndNeverReplaceTheTable) {
  TempDir dir;
  const std::string fifo = dir.File("fifo.txt");
  // A FIFO with no writer blocks an open for reading, so the regular-file check has to come before
  // any attempt to read it.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  WriteFile(dir.File("empty.txt"), "");
  // The first line is not the expected header, so the load fails there even though a well-formed
  // record follows.
  WriteFile(dir.File("other.txt"), "IPTV list\r\n@mcast:1:A:224.1.1.5:1:r:2#\r\n");
  std::filesystem::create_directory(dir.File("folder.txt"));
  struct Case {
    std::string path;
    LoadStatus status;
    std::string reason;  // DescribeLoadFailure after "cannot load PATH: "
  };
  const Case cases[] = {
      {dir.File("missing.txt"), LoadStatus::kCannotOpen, "No such file or directory"},
      {dir.File("folder.txt"), LoadStatus::kNotRegularFile, "not a regular file"},
      {fifo, LoadStatus::kNotRegularFile, "not a regular file"},  // and no hang
      {"/dev/zero", LoadStatus::kNotRegularFile, "not a regular file"},
      {dir.File("empty.txt"), LoadStatus::kEmptyFile, "the file is empty"},
      {dir.File("other.txt"), LoadStatus::kBadHeader,
       "the first line is not \"IPTV multicast IP List\""},
  };
  for (const Case& c : cases) {
    ChannelTable table;
    table.Change([](ChannelList& list) { list.Append(MakeEntry(7, "on air")); });
    // Any request left by the set-up change is taken here, so the check at the end sees only what
    // ReadFileIntoTable did.
    table.TakeUpdateRequest();
    RecordingMessages messages;
    const ChannelListLoad load = ReadFileIntoTable(c.path, table, messages);
    EXPECT_EQ(load.status, c.status) << c.path;
    EXPECT_FALSE(load.Loaded());
    EXPECT_EQ(DescribeLoadFailure(c.path, load), "cannot load " + c.path + ": " + c.reason);
    EXPECT_EQ(table.Snapshot().Count(), 1u) << c.path;  // what is on the air stays
    EXPECT_FALSE(table.TakeUpdateRequest()) << c.path;
  }
}

// An empty list is a valid load, not a failure: the table is emptied and an update requested. The
// writer's own CRLF output for an empty list and a bare LF header followed by "@end#" must both
// behave this way.
TEST(ChannelListFileTest, EmptyListIsLoadedAndReplacesTheTable) {
  // The operator deleted every channel: the boxes must hear of it.
  TempDir dir;
  const std::string path = dir.File("config.txt");
  ASSERT_EQ(SaveChannelList(path, ChannelList{}), SaveResult::kSaved);
  for (const std::string& bytes :
       {ReadFile(path), std::string("IPTV multicast IP List\n@end#\n")}) {
    WriteFile(path, bytes);
    ChannelTable table;
    table.Change([](ChannelList& list) { list.Append(MakeEntry(7, "old")); });
    table.TakeUpdateRequest();
    RecordingMessages messages;
    const ChannelListLoad load = ReadFileIntoTable(path, table, messages);
    EXPECT_TRUE(load.Loaded());
    EXPECT_EQ(load.count, 0u);
    EXPECT_EQ(table.Snapshot().Count(), 0u);
    EXPECT_TRUE(table.TakeUpdateRequest());
  }
}

// The choice decides only the version. The table starts at version 9 and the file holds 4; the
// entries come from the file in both cases and an update is requested either way.
TEST(ChannelListFileTest, ReadFileIntoTableTakesTheFilesVersionOrKeepsTheOneOnTheAir) {
  TempDir dir;
  const std::string path = dir.File("config.txt");
  ChannelList saved;
  saved.Append(MakeEntry(3, "saved"));
  saved.version = 4;
  ASSERT_EQ(SaveChannelList(path, saved), SaveResult::kSaved);
  const std::pair<VersionAfterRead, int> cases[] = {{VersionAfterRead::kFromFile, 4},
                                                 {VersionAfterRead::kKeepOnAir, 9}};
  for (const auto& [choice, expected] : cases) {
    ChannelTable table;
    table.Change([](ChannelList& list) { list.version = 9; });
    table.TakeUpdateRequest();
    RecordingMessages messages;
    ASSERT_TRUE(ReadFileIntoTable(path, table, messages, choice).Loaded());
    EXPECT_EQ(table.Snapshot().version, expected);
    EXPECT_EQ(table.Snapshot().Count(), 1u);
    EXPECT_TRUE(table.TakeUpdateRequest());
  }
}

// Each case is loaded twice into a table with six on-air entries. With kKeepOnAir the good records
// are read but the six stay and no update is requested. With kApply the table holds only the good
// records. Loaded() and partial are true either way.
TEST(ChannelListFileTest, PartialReadNeverReplacesTheTableUnlessAsked) {
  TempDir dir;
  const std::string path = dir.File("config.txt");
  struct Case {
    const char* what;
    std::string file;
    std::size_t goodRecords;
    std::vector<std::size_t> badLines;
  };
  const std::string kHead = "IPTV multicast IP List\r\n@freq:20#\r\n@version:3#\r\n";
  const std::string kGood = "@mcast:101:News:224.1.1.5:5000:city:1:0#\r\n";
  const Case cases[] = {
      {"a refused address in the first record", kHead + "@mcast:1:A:224.1.1.300:1:r:2#\r\n" +
                                                     kGood + "@end#\r\n",
       1, {4}},
      {"an over-long name on line 6",
       kHead + kGood + kGood + "@mcast:1:" + std::string(128, 'n') + ":224.1.1.5:1:r:2#\r\n" +
           kGood + "@end#\r\n",
       3, {6}},
      {"cut short (no @end#)", kHead + kGood + kGood, 2, {6}},
      {"two bad lines", kHead + "@mcast:\r\n" + kGood + "@mcast:1:A#\r\n@end#\r\n", 1, {4, 6}},
  };
  for (const Case& c : cases) {
    WriteFile(path, c.file);
    for (const PartialLoad choice : {PartialLoad::kKeepOnAir, PartialLoad::kApply}) {
      ChannelTable table;
      table.Change([](ChannelList& list) {
        for (int n = 1; n <= 6; ++n) list.Append(MakeEntry(n, "on air"));
      });
      table.TakeUpdateRequest();
      RecordingMessages messages;
      ChannelListRead read;
      const ChannelListLoad load =
          ReadFileIntoTable(path, table, messages, read, VersionAfterRead::kFromFile, choice);
      EXPECT_TRUE(load.Loaded()) << c.what;
      EXPECT_TRUE(load.partial) << c.what;
      EXPECT_EQ(read.entries.size(), c.goodRecords) << c.what;
      std::vector<std::size_t> lines;
      for (const BadLine& bad : read.badLines) lines.push_back(bad.line);
      EXPECT_EQ(lines, c.badLines) << c.what;
      const bool apply = choice == PartialLoad::kApply;
      EXPECT_EQ(load.applied, apply) << c.what;
      EXPECT_EQ(table.Snapshot().Count(), apply ? c.goodRecords : 6u) << c.what;
      EXPECT_EQ(table.TakeUpdateRequest(), apply) << c.what;
    }
  }

  // What the headless program prints: every bad line with its number and text.
  WriteFile(path, kHead + kGood + "@mcast:1:A:224.1.1.300:1:r:2#\r\n");
  ChannelListRead read;
  RecordingMessages messages;
  ReadChannelListFile(path, read, messages);
  EXPECT_EQ(DescribePartialLoad(path, read),
            path + ": 1 channel read, 2 bad lines:\n"
                   "  line 5: @mcast:1:A:224.1.1.300:1:r:2#  (错误的IP地址)\n"
                   "  line 6: (end of file)  (no \"@end#\" line: the file ends early (cut short, "
                   "or still being written))");
  ASSERT_EQ(messages.messages.size(), 1u);
  EXPECT_EQ(messages.messages[0], path + ":5: 错误的IP地址");
}

// BackupBeforeNextSave arms a one-time copy: the next Save first copies the file on disk to
// BackupPath, then writes. Later saves leave the copy alone. A copy that fails stops the save and
// keeps the copy armed.
TEST(ChannelListFileTest, FirstSaveAfterAPartialReadKeepsTheFileAsBak) {
  TempDir dir;
  const std::string path = dir.File("config.txt");
  const std::string partial = "IPTV multicast IP List\r\n@mcast:1:A:224.1.1.5:1:r:2#\r\n"
                              "@mcast:2:B:224.1.1.300:1:r:2#\r\n";
  WriteFile(path, partial);
  ChannelListStore store(path);
  ChannelList list;
  list.Append(MakeEntry(1, "A"));

  // Without BackupBeforeNextSave the save goes straight ahead and makes no .bak, even though the
  // file on disk was partial.
  EXPECT_EQ(store.Save(list), ChannelListStore::Outcome::kSaved);  // nothing due
  EXPECT_FALSE(std::filesystem::exists(store.BackupPath()));

  WriteFile(path, partial);
  store.BackupBeforeNextSave();
  EXPECT_EQ(store.Save(list), ChannelListStore::Outcome::kBackedUpAndSaved);
  EXPECT_EQ(ReadFile(store.BackupPath()), partial);
  EXPECT_EQ(ReadFile(path), FormatChannelList(list));
  // Only the first save: the .bak keeps the file as it was.
  list.Append(MakeEntry(2, "B"));
  EXPECT_EQ(store.Save(list), ChannelListStore::Outcome::kSaved);
  EXPECT_EQ(ReadFile(store.BackupPath()), partial);

  // A backup that cannot be written stops the save: the old file stays whole.
  WriteFile(path, partial);
  std::filesystem::remove(store.BackupPath());
  // A folder at the backup path makes the copy fail.
  std::filesystem::create_directory(store.BackupPath());
  store.BackupBeforeNextSave();
  EXPECT_EQ(store.Save(list), ChannelListStore::Outcome::kBackupFailed);
  EXPECT_EQ(ReadFile(path), partial);
  // The backup is still due, so the next save tries the copy again.
  EXPECT_TRUE(store.BackupDue());
}

// A save goes ahead only while the file holds what the table was taken from:
// a colleague's edit in between is never written over.
TEST(ChannelListFileTest, ASaveIsRefusedWhenTheFileChangedSinceItWasRead) {
  TempDir dir;
  const std::string path = dir.File("config.txt");
  ChannelList list;
  list.Append(MakeEntry(1, "A"));
  const std::string first = FormatChannelList(list);
  ChannelList colleagues = list;
  colleagues.Append(MakeEntry(7, "Colleague"));
  const std::string edited = FormatChannelList(colleagues);
  // Each row sets up the file, calls TableIsFile, then changes or removes the file and saves. A
  // file missing at read and still missing at save counts as unchanged. A file that appears, is
  // removed or is edited in between refuses the save.
  struct Row {
    const char* what;
    std::optional<std::string> atRead;   // none: no file
    std::optional<std::string> atSave;   // none: no file
    ChannelListStore::Outcome outcome;
  };
  const Row rows[] = {
      {"unchanged", first, first, ChannelListStore::Outcome::kSaved},
      {"edited by hand", first, edited, ChannelListStore::Outcome::kChangedMeanwhile},
      {"removed", first, std::nullopt, ChannelListStore::Outcome::kChangedMeanwhile},
      {"made meanwhile", std::nullopt, edited, ChannelListStore::Outcome::kChangedMeanwhile},
      {"still none", std::nullopt, std::nullopt, ChannelListStore::Outcome::kSaved},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::filesystem::remove(path);
    if (row.atRead) WriteFile(path, *row.atRead);
    ChannelListStore store(path);
    // TableIsFile takes the file as it stands now, or its absence, as what the save compares
    // against. The empty argument means there are no kept lines to write back.
    store.TableIsFile({});
    if (row.atSave) {
      WriteFile(path, *row.atSave);
    } else {
      std::filesystem::remove(path);
    }
    ChannelList mine = list;
    mine.Append(MakeEntry(2, "Mine"));
    EXPECT_EQ(store.Save(mine), row.outcome);
    if (row.outcome == ChannelListStore::Outcome::kChangedMeanwhile) {
      // A refused save touches nothing: a removed file stays removed and an edited one keeps the
      // colleague's bytes.
      EXPECT_EQ(std::filesystem::exists(path), row.atSave.has_value());
      if (row.atSave) {
        EXPECT_EQ(ReadFile(path), *row.atSave);
      }
    } else {
      EXPECT_EQ(ReadFile(path), FormatChannelList(mine));
      // The store's own save is what the file now holds: the next one goes ahead.
      EXPECT_EQ(store.Save(list), ChannelListStore::Outcome::kSaved);
    }
  }
}

// The file read here is partial: a record name in other case, a record with a leading blank, and a
// record after "@end#". Yet ApplyTo plus TableIsFile with its kept lines let a save rebuild it.
// Each kept line is written after the channel it followed, so an unchanged list gives back the
// file byte for byte.
TEST(ChannelListFileTest, ASaveWritesBackEveryLineNotReadInPlace) {
  TempDir dir;
  const std::string path = dir.File("config.txt");
  const std::string file =
      "IPTV multicast IP List\r\n# kept\r\n@freq:20#\r\n@version:1#\r\n@index:0#\r\n"
      "@mcast:1:A:224.1.1.5:5000:r:2:0#\r\n@Mcast:206:B:224.1.2.6:1:r:2#\r\n"
      "@mcast:2:B:224.1.1.6:5000:r:2:0#\r\n @mcast:301:C:224.1.3.1:1:r:2#\r\n"
      "@end#\r\n@mcast:7:Late:224.1.7.1:5000:r:1:0#\r\n";
  WriteFile(path, file);
  ChannelListRead read;
  test::RecordingMessages messages;
  ASSERT_TRUE(ReadChannelListFile(path, read, messages).partial);
  ChannelList list;
  read.ApplyTo(list);

  struct Case {
    const char* what;
    std::function<void(ChannelList&)> edit;
    std::string expected;
  };
  // The lines before the first channel are tied to the header and stay on top. Of these, only
  // "@index" changes, and only when the order flag does.
  const std::string head = "IPTV multicast IP List\r\n# kept\r\n@freq:20#\r\n@version:1#\r\n@index:0#\r\n";
  const Case cases[] = {
      {"unchanged: the file as it was", [](ChannelList&) {}, file},
      {"a channel added at the end",
       [](ChannelList& l) { l.Append(MakeEntry(9, "N", "224.1.9.9")); },
       head + "@mcast:1:A:224.1.1.5:5000:r:2:0#\r\n@Mcast:206:B:224.1.2.6:1:r:2#\r\n"
              "@mcast:2:B:224.1.1.6:5000:r:2:0#\r\n @mcast:301:C:224.1.3.1:1:r:2#\r\n"
              "@mcast:9:N:224.1.9.9:5000::0:0#\r\n@end#\r\n@mcast:7:Late:224.1.7.1:5000:r:1:0#\r\n"},
      {"a line follows its channel when the order changes",
       [](ChannelList& l) {
         // Setting orderByNumber turns "@index:0#" into "@index:1#", and sorting puts channel 0
         // first. The two kept lines still follow A and B.
         l.orderByNumber = true;
         l.Append(MakeEntry(0, "Z", "224.1.9.9"));
         l.SortByNumber();
       },
       "IPTV multicast IP List\r\n# kept\r\n@freq:20#\r\n@version:1#\r\n@index:1#\r\n"
       "@mcast:0:Z:224.1.9.9:5000::0:0#\r\n"
       "@mcast:1:A:224.1.1.5:5000:r:2:0#\r\n@Mcast:206:B:224.1.2.6:1:r:2#\r\n"
       "@mcast:2:B:224.1.1.6:5000:r:2:0#\r\n @mcast:301:C:224.1.3.1:1:r:2#\r\n"
       "@end#\r\n@mcast:7:Late:224.1.7.1:5000:r:1:0#\r\n"},
      {"the channel above a line deleted: it goes after the last",
       [](ChannelList& l) { l.Erase(0); },
       head + "@mcast:2:B:224.1.1.6:5000:r:2:0#\r\n @mcast:301:C:224.1.3.1:1:r:2#\r\n"
              "@Mcast:206:B:224.1.2.6:1:r:2#\r\n@end#\r\n@mcast:7:Late:224.1.7.1:5000:r:1:0#\r\n"},
  };
  // Each case starts from the original file and a fresh store, so the cases do not depend on each
  // other. With A erased, its kept "@Mcast" line moves after the last channel's kept line, ahead
  // of "@end#".
  for (const Case& c : cases) {
    ChannelList edited = list;
    c.edit(edited);
    ChannelListStore store(path);
    store.TableIsFile(read.keptLines);
    EXPECT_EQ(store.Save(edited), ChannelListStore::Outcome::kSaved) << c.what;
    EXPECT_EQ(ReadFile(path), c.expected) << c.what;
    WriteFile(path, file);
  }

  // A table that is not the file is never saved over it.
  ChannelListStore store(path);
  // TableIsNotFile refuses the save and leaves the file as it is, until TableIsFile is called
  // again.
  store.TableIsNotFile("not wholly read");
  EXPECT_EQ(store.Save(list), ChannelListStore::Outcome::kRefused);
  EXPECT_EQ(ReadFile(path), file);
  store.TableIsFile(read.keptLines);
  EXPECT_EQ(store.Save(list), ChannelListStore::Outcome::kSaved);
}

// Sorting is stable: numbers 9, 7, 5, 7 named c0 to c3 come out as c2 (5), then c1 and c3 (both 7,
// in their old order), then c0 (9). Erase and Replace return false for an index past the end, and
// Append refuses once kMaxChannels entries are held.
TEST(ChannelListTest, WindowOperations) {
  ChannelList list;
  for (int n : {9, 7, 5, 7})
    ASSERT_TRUE(list.Append(MakeEntry(n, "c" + std::to_string(list.Count()))));
  list.SortByNumber();
  std::vector<std::string> order;
  for (const auto& e : list.Entries()) order.push_back(e.name);
  EXPECT_EQ(order,
            (std::vector<std::string>{"c2", "c1", "c3", "c0"}));  // equal numbers keep their order

  EXPECT_TRUE(list.Erase(0));
  EXPECT_FALSE(list.Erase(3));
  EXPECT_TRUE(list.Replace(2, MakeEntry(1, "new")));
  EXPECT_FALSE(list.Replace(3, MakeEntry(1, "new")));
  EXPECT_EQ(list.Count(), 3u);

  while (list.Count() < kMaxChannels) ASSERT_TRUE(list.Append(MakeEntry(1, "x")));
  EXPECT_FALSE(list.Append(MakeEntry(1, "x")));

  struct Step {
    std::uint8_t from, to;
  };
  // AdvanceVersion counts up to 31 and then wraps: 0 gives 1 and 30 gives 31, while 31, 35 and 255
  // all give 0.
  for (const Step s : {Step{0, 1}, Step{30, 31}, Step{31, 0}, Step{35, 0}, Step{255, 0}}) {
    list.version = s.from;
    list.AdvanceVersion();
    EXPECT_EQ(list.version, s.to) << int(s.from);
  }
}

}  // namespace
}  // namespace tidewell
