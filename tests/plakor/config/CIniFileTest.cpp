/*
 * Checks CIniFile, a line-based INI reader and writer, and IniStatusOf, through real files in a
 * temporary folder. Lookups load the file into a list of lines and answer from it. A file that
 * could not be read gives "error1", a missing or empty value gives "error2", and a status code is
 * given alongside. Setters edit the list, and the Store and Save calls write it back with CR LF
 * endings. The tests pin down line splitting, how headers and keys match, the separator walk
 * callers use for lists, where new lines go, and that a failed save leaves the old file and no
 * stray file.
 */
#include "plakor/config/CIniFile.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/TestFiles.h"
#include "tests/support/ScopedUnprivileged.h"
#include "tests/support/TempDir.h"

namespace plakor {
namespace {

using namespace std::string_literals;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;
using Lines = std::vector<std::string>;

// A walk that never gets position -1 stops after this many calls instead of hanging the test.
constexpr int kTokenCallLimit = 100;  // bound on list walks

class CIniFileTest : public ::testing::Test {
 protected:
  // Writes the file and points the reader at it.
  CIniFile& With(std::string_view bytes) {
    WriteFile(path_, bytes);
    ini_.SetFileName(path_);
    return ini_;
  }

  TempDir dir_;
  std::string path_ = dir_.File("test.ini");
  CIniFile ini_;
};

TEST_F(CIniFileTest, LineSplitting) {
  struct Case {
    std::string bytes;
    Lines lines;
  };
  // Lines split only at LF, and a CR is dropped only when it sits right before that LF. A last
  // line without LF still counts, and an empty file gives no lines. The s literals keep bytes
  // after an embedded NUL in the string.
  const Case cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\n", {"a"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb", {"a", "b"}},
      {"\n\r\n", {"", ""}},
      {"a\r\r\n", {"a\r"}},  // only the CR right before LF goes
      {"a\rb\n", {"a\rb"}},
      {"a\r", {"a\r"}},
      {"x\0y\nz"s, {"x\0y"s, "z"}},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(With(c.bytes).LoadLines());
    EXPECT_EQ(ini_.Lines(), c.lines) << c.bytes;
  }
}

TEST_F(CIniFileTest, GetRawStringLineRules) {
  struct Case {
    const char* what;
    std::string file;
    std::string section;
    std::string key;
    std::string expected;
  };
  // Headers, keys and values are trimmed of blanks, including \v and \f but not 0xA0. A blank line
  // ends a section. The header name is the trimmed text between the first [ and the first ], and
  // with no ] it is the empty name. Only the first section of a name and the first key line count.
  // An empty value reads as missing. There is no comment syntax. A line is split at its first =,
  // so "=====" gives the empty key with value "====".
  const Case cases[] = {
      {"plain", "[s]\nk=v\n", "s", "k", "v"},
      {"CR LF file", "[s]\r\nk=v\r\n", "s", "k", "v"},
      {"empty line ends the section", "[system]\n\ntotal_pic=3\n", "system", "total_pic", "error2"},
      {"blank-only line ends the section", "[s]\n \t\nk=1\n", "s", "k", "error2"},
      {"header spacing", "  [  sys tem \t]  junk ] more\nk=v\n", "sys tem", "k", "v"},
      {"header without ] is the empty name", "[abc\nk=v\n", "", "k", "v"},
      {"header without ] is not its text", "[abc\nk=v\n", "abc", "k", "error2"},
      {"key spacing and = in value", "[s]\n  key  =  a = b=  \n", "s", "key", "a = b="},
      {"keys are case-sensitive", "[s]\nKey=v\n", "s", "key", "error2"},
      {"sections are case-sensitive", "[S]\nk=v\n", "s", "k", "error2"},
      {"first section of a name wins", "[s]\na=1\n[s]\na=2\nb=3\n", "s", "b", "error2"},
      {"first of two sections", "[s]\na=1\n[s]\na=2\n", "s", "a", "1"},
      {"first key line wins", "[s]\nk=1\nk=2\n", "s", "k", "1"},
      {"empty value", "[s]\nk=  \t\nj=2\n", "s", "k", "error2"},
      {"key only in next section", "[s]\na=1\n[t]\nk=2\n", "s", "k", "error2"},
      {"missing section", "[t]\nk=1\n", "s", "k", "error2"},
      {"no comments", "[s]\n;k=1\n#j=2\n", "s", ";k", "1"},
      {"commented key is not the key", "[s]\n;k=1\n", "s", "k", "error2"},
      {"line without = is skipped", "[s]\njunk\nk=1\n", "s", "k", "1"},
      {"line without = has the empty key", "[s]\njunk\n", "s", "", "error2"},
      {"empty key", "[s]\n = x\n", "s", "", "x"},
      {"stray CR stays in the value", "[s]\nk=a\rb\n", "s", "k", "a\rb"},
      {"other blanks", "\v\f[s]\f\nk\v=\f1\v\r\n", "s", "k", "1"},
      {"0xA0 is not blank", "[s]\nk=\xA0x\xA0\n", "s", "k", "\xA0x\xA0"},
      {"GBK bytes compare exactly", "[\xB9\xE3\xB8\xE6]\n\xC3\xFB=\xD6\xB5\n", "\xB9\xE3\xB8\xE6", "\xC3\xFB",
       "\xD6\xB5"},
      {"NUL bytes are ordinary bytes", "[s\0t]\nk=a\0b\n"s, "s\0t"s, "k", "a\0b"s},
      {"only = signs", "=====\r\n=\r\n==\r\n", "s", "k", "error2"},
      {"only = signs under a header", "[s]\n=====\n", "s", "", "===="},
      {"empty file", "", "s", "k", "error2"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(With(c.file).GetRawString(c.section, c.key), c.expected) << c.what;
  }
}

TEST_F(CIniFileTest, StatusCodesAndGetInt) {
  struct Case {
    std::string value;  // file holds "[s]\nk=" + value
    std::string text;
    int status;
    int asInt;
  };
  // GetInt reads like atoi but clamps out-of-range values to INT_MAX or INT_MIN, and gives -1 or
  // -2 for the two failures. Because the status comes from the text, a stored "error1" or "error2"
  // reads as that failure.
  const Case cases[] = {
      {"42", "42", CIniFile::kOk, 42},
      {"-7 apples", "-7 apples", CIniFile::kOk, -7},
      {"abc", "abc", CIniFile::kOk, 0},
      {"", "error2", CIniFile::kMissing, -2},
      {"2147483648", "2147483648", CIniFile::kOk, INT_MAX},
      {"-2147483649", "-2147483649", CIniFile::kOk, INT_MIN},
      {"error1", "error1", CIniFile::kUnreadable, -1},  // a stored marker reads as the failure
      {"error2", "error2", CIniFile::kMissing, -2},
  };
  for (const auto& c : cases) {
    int status = 99;
    EXPECT_EQ(With("[s]\nk=" + c.value + "\n").GetString("s", "k", status), c.text) << c.value;
    EXPECT_EQ(status, c.status) << c.value;
    EXPECT_EQ(ini_.GetInt("s", "k"), c.asInt) << c.value;
  }
}

TEST_F(CIniFileTest, UnreadableFileGivesError1) {
  // A missing file, a folder and an empty name all count as unreadable. GetToken leaves position
  // where it was.
  for (const std::string& name : {dir_.File("missing.ini"), dir_.Path(), std::string()}) {
    ini_.SetFileName(name);
    int status = 0;
    int position = 0;
    EXPECT_EQ(ini_.GetString("s", "k", status), "error1") << name;
    EXPECT_EQ(status, CIniFile::kUnreadable);
    EXPECT_EQ(ini_.GetInt("s", "k"), -1);
    EXPECT_EQ(ini_.GetToken("s", "k", ",", position, status), "error1");
    EXPECT_EQ(status, CIniFile::kUnreadable);
    EXPECT_EQ(position, 0);
    EXPECT_FALSE(ini_.LastOpenResult());
  }
}

TEST_F(CIniFileTest, FailedLoadKeepsTheLineList) {
  With("[s]\nk=v\n").LoadLines();
  ini_.SetString("s", "j", "w");
  ini_.SetFileName(dir_.File("missing.ini"));
  EXPECT_FALSE(ini_.LoadLines());
  // The failed load keeps the list, including the unsaved j=w, rather than clearing it.
  EXPECT_EQ(ini_.Lines(), (Lines{"[s]", "k=v", "j=w"}));
}

// A file that exists but could not be read is never written over: the lines
// in memory are not what the file holds. A file that is not there may be made.
TEST_F(CIniFileTest, NothingIsSavedOverAFileThatCouldNotBeRead) {
  ::chmod(dir_.Path().c_str(), 0777);
  const std::string old = "[system]\r\ntotal_pic=3\r\nbitrate=900\r\n";
  With(old);
  ::chmod(path_.c_str(), ::geteuid() == 0 ? 0600 : 0000);  // root's file, or one nobody may read
  {
    // Dropping privileges makes the mode bits deny the read even when the test runs as root.
    testsupport::ScopedUnprivileged nobody;
    ASSERT_TRUE(nobody.Ok());
    EXPECT_EQ(ini_.GetRawString("system", "total_pic"), "error1");
    EXPECT_FALSE(ini_.StoreString("pic-1", "path", "/p/a.jpg"));
    EXPECT_FALSE(ini_.LastReadAllowsSave());
    // LastProblem names both the path and the system's error text.
    EXPECT_NE(ini_.LastProblem().find(path_), std::string::npos) << ini_.LastProblem();
    EXPECT_NE(ini_.LastProblem().find("Permission denied"), std::string::npos) << ini_.LastProblem();
  }
  ::chmod(path_.c_str(), 0644);
  EXPECT_EQ(ReadFile(path_), old);
  // The refused store left no temporary file in the folder.
  EXPECT_EQ(dir_.Entries(), Lines{"test.ini"});

  // Not a regular file: the same.
  ini_.SetFileName(dir_.Path());
  // A folder cannot be read as a file, yet it is there, so the store is refused.
  EXPECT_FALSE(ini_.StoreString("s", "k", "v"));
  // No file at all: made.
  CIniFile fresh;
  fresh.SetFileName(dir_.File("new.ini"));
  EXPECT_EQ(fresh.GetRawString("s", "k"), "error1");
  // A file that is simply absent reads as error1 but may still be created by a store.
  EXPECT_TRUE(fresh.StoreString("s", "k", "v"));
  EXPECT_EQ(ReadFile(dir_.File("new.ini")), "[s]\r\nk=v\r\n");
}

TEST_F(CIniFileTest, TokenStep) {
  struct Case {
    std::string value;
    std::string separator;
    int position;
    std::string piece;
    int positionAfter;
  };
  // A piece runs from the position to the next separator, and the new position is one byte past
  // where that separator starts, so "a::b" from 0 gives "a" then ":b". A separator at the value's
  // first byte does not count. With no separator left, the rest is returned with position -1. A
  // negative position returns the whole value. A position at or past the end gives error2 and
  // leaves the position unchanged.
  const Case cases[] = {
      {"1,22,333", ",", 0, "1", 2},
      {"1,22,333", ",", 2, "22", 5},
      {"1,22,333", ",", 5, "333", -1},
      {"1,22,333", ",", -1, "1,22,333", -1},
      {"1,22,333", ",", -5, "1,22,333", -1},
      {"1,22,333", ",", 8, "error2", 8},
      {"1,22,333", ",", 50, "error2", 50},
      {"1,,2", ",", 2, "", 3},  // two separators in a row: empty piece
      {",1,2", ",", 0, ",1,2", -1},  // a leading separator is no separator
      {"1,2,", ",", 2, "2", 4},
      {"1,2,", ",", 4, "error2", 4},  // trailing separator: nothing after the last piece
      {"1,2", ",", 1, "", 2},
      {"a::b", "::", 0, "a", 2},  // the position moves one byte past the match
      {"a::b", "::", 2, ":b", -1},
      {"abc", ",", 0, "abc", -1},
      {"abc", "", 1, "", 2},  // an empty separator still ends
  };
  for (const auto& c : cases) {
    int position = c.position;
    int status = 99;
    EXPECT_EQ(With("[s]\nk=" + c.value + "\n").GetToken("s", "k", c.separator, position, status), c.piece)
        << c.value << " from " << c.position;
    EXPECT_EQ(position, c.positionAfter) << c.value << " from " << c.position;
    // The status always matches the marker, if any, in the returned text.
    EXPECT_EQ(status, IniStatusOf(c.piece));
  }
}

TEST_F(CIniFileTest, TokenLookupSkipsEmptyLinesAndEmptyValues) {
  int position = 0;
  // Unlike GetRawString, the token lookup reads past blank lines within the section, so total_pic
  // is found here.
  EXPECT_EQ(With("[system]\n\n  \ntotal_pic=3\n").GetRawToken("system", "total_pic", ",", position), "3");
  EXPECT_EQ(position, -1);

  With("[s]\nk=\n");
  position = 0;
  // An empty value at position 0 gives error2 and leaves the position at 0.
  EXPECT_EQ(ini_.GetRawToken("s", "k", ",", position), "error2");
  EXPECT_EQ(position, 0);
  position = -1;  // -1 returns the whole value, empty here
  EXPECT_EQ(ini_.GetRawToken("s", "k", ",", position), "");

  position = 0;
  EXPECT_EQ(With("[s]\na=1\n[t]\nk=1\n").GetRawToken("s", "k", ",", position), "error2");
}

TEST_F(CIniFileTest, CallersWalkAList) {
  struct Case {
    std::string value;
    Lines pieces;
  };
  const Case cases[] = {
      {"5,6,7", {"5", "6", "7"}},
      {"5,,7", {"5", "", "7"}},
      {"5,6,", {"5", "6"}},
      {",5", {",5"}},
  };
  for (const auto& c : cases) {
    With("[s]\nk=" + c.value + "\n");
    Lines pieces;
    int position = 0;
    // Callers stop on any status other than ok, or once the position is -1. That is why "5,6,"
    // yields only two pieces: the third call starts at the end and gets error2.
    for (int call = 0; call < kTokenCallLimit; ++call) {
      int status = 0;
      auto piece = ini_.GetToken("s", "k", ",", position, status);
      if (status != CIniFile::kOk) break;
      pieces.push_back(piece);
      if (position == -1) break;
    }
    EXPECT_EQ(pieces, c.pieces) << c.value;
  }
}

TEST_F(CIniFileTest, SetStringPlacesTheLine) {
  struct Case {
    const char* what;
    std::string file;
    std::string section;
    std::string key;
    std::string value;
    Lines expected;
  };
  // A new key goes directly before the next header, after any empty lines, or at the very end in
  // the last section. A missing section is added with its header at the end. An existing key line
  // is rewritten as key=value without its spacing. An empty line never matches the empty key.
  const Case cases[] = {
      {"new key before the next header", "[a]\nx=1\n[b]\ny=2\n", "a", "k", "v",
       {"[a]", "x=1", "k=v", "[b]", "y=2"}},
      {"new key after empty lines, right before the header", "[a]\n\nx=1\n\n[b]\n", "a", "k", "v",
       {"[a]", "", "x=1", "", "k=v", "[b]"}},
      {"new key in the last section", "[a]\nx=1\n[b]\ny=2\n\n", "b", "k", "v",
       {"[a]", "x=1", "[b]", "y=2", "", "k=v"}},
      {"missing section", "[a]\nx=1\n", "c", "k", "v", {"[a]", "x=1", "[c]", "k=v"}},
      {"existing key loses its spacing", "[a]\n  k =  old \nz=0\n", "a", "k", "new",
       {"[a]", "k=new", "z=0"}},
      {"first of two sections", "[a]\nk=1\n[a]\nk=2\n", "a", "k", "3", {"[a]", "k=3", "[a]", "k=2"}},
      {"keys case-sensitive", "[a]\nK=1\n", "a", "k", "2", {"[a]", "K=1", "k=2"}},
      {"empty line is not the empty key", "[a]\n\n", "a", "", "v", {"[a]", "", "=v"}},
      {"empty value", "[a]\nk=1\n", "a", "k", "", {"[a]", "k="}},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(With(c.file).LoadLines());
    ini_.SetString(c.section, c.key, c.value);
    EXPECT_EQ(ini_.Lines(), c.expected) << c.what;
  }
}

TEST_F(CIniFileTest, DeleteAndRenameSection) {
  const std::string file = "[a]\nx=1\n\n[b]\ny=2\n\n[c]\nz=3\n[b]\nw=4\n";
  struct Case {
    const char* what;
    bool rename;
    std::string name;
    std::string newName;
    Lines expected;
  };
  // Deleting removes a header and every line up to the next header, empty lines included, in the
  // first section of that name only. Renaming rewrites only that header, even when another section
  // already has the new name. A missing name changes nothing.
  const Case cases[] = {
      {"delete middle, empty lines included, first of two", false, "b", "",
       {"[a]", "x=1", "", "[c]", "z=3", "[b]", "w=4"}},
      {"delete first", false, "a", "", {"[b]", "y=2", "", "[c]", "z=3", "[b]", "w=4"}},
      {"delete missing", false, "q", "", {"[a]", "x=1", "", "[b]", "y=2", "", "[c]", "z=3", "[b]", "w=4"}},
      {"rename first of two", true, "b", "c",
       {"[a]", "x=1", "", "[c]", "y=2", "", "[c]", "z=3", "[b]", "w=4"}},
      {"rename missing", true, "q", "r", {"[a]", "x=1", "", "[b]", "y=2", "", "[c]", "z=3", "[b]", "w=4"}},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(With(file).LoadLines());
    if (c.rename) {
      ini_.RenameSection(c.name, c.newName);
    } else {
      ini_.DeleteSection(c.name);
    }
    EXPECT_EQ(ini_.Lines(), c.expected) << c.what;
  }

  ASSERT_TRUE(With("[a]\nx=1\n[z]\ny=2\n\nstray\n").LoadLines());
  ini_.DeleteSection("z");  // the last section goes to the end of the file
  EXPECT_EQ(ini_.Lines(), (Lines{"[a]", "x=1"}));

  ASSERT_TRUE(With("  [ pic-3 ] old text\nk=1\n").LoadLines());
  // The rewritten header drops its spacing and the text after ].
  ini_.RenameSection("pic-3", "pic-2");
  EXPECT_EQ(ini_.Lines(), (Lines{"[pic-2]", "k=1"}));
}

TEST_F(CIniFileTest, StoreWritesCrLfAndLookupSeesIt) {
  With("[a]\nx=1\n");
  EXPECT_EQ(ini_.GetRawString("a", "x"), "1");
  EXPECT_TRUE(ini_.StoreString("a", "y", "two words"));
  EXPECT_TRUE(ini_.StoreInt("b", "n", -42));
  EXPECT_TRUE(ini_.LastOpenResult());
  // The list holds LF lines from the file, but the store writes every line with CR LF.
  EXPECT_EQ(ReadFile(path_), "[a]\r\nx=1\r\ny=two words\r\n[b]\r\nn=-42\r\n");
  EXPECT_EQ(ini_.GetInt("b", "n"), -42);
  EXPECT_TRUE(ini_.RenameSectionAndSave("b", "c"));
  EXPECT_EQ(ini_.GetInt("c", "n"), -42);
  // Both saves replaced the file without leaving a temporary file beside it.
  EXPECT_EQ(dir_.Entries(), Lines{"test.ini"});  // no temp file left behind
}

TEST_F(CIniFileTest, SetStringOnEmptyListWritesTwoLines) {
  ini_.SetFileName(path_);
  // No load came first; on an empty list SetString adds both the header and the key.
  ini_.SetString("system", "total_pic", "0");
  EXPECT_TRUE(ini_.SaveLines());
  EXPECT_EQ(ReadFile(path_), "[system]\r\ntotal_pic=0\r\n");
}

TEST_F(CIniFileTest, UnsavedChangeIsGoneAfterTheNextLookup) {
  With("[a]\nx=1\n");
  ini_.GetRawString("a", "x");
  ini_.SetString("a", "x", "2");
  // The lookup reloads the file, so a change made with SetString and not yet saved is lost.
  // Callers must save before their next lookup.
  EXPECT_EQ(ini_.GetRawString("a", "x"), "1");
}

TEST_F(CIniFileTest, SaveKeepsPermissionBits) {
  With("[a]\nx=1\n");
  ASSERT_EQ(::chmod(path_.c_str(), 0640), 0);
  ini_.GetRawString("a", "x");
  EXPECT_TRUE(ini_.StoreString("a", "x", "2"));
  struct stat info {};
  ASSERT_EQ(::stat(path_.c_str(), &info), 0);
  // The replaced file keeps mode 0640 rather than taking a default mode.
  EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST_F(CIniFileTest, SaveIntoAMissingOrFileParentFails) {
  WriteFile(dir_.File("plain"), "x");
  for (const std::string& name : {dir_.File("no/such/dir/a.ini"), dir_.File("plain/a.ini")}) {
    ini_.SetFileName(name);
    ini_.SetString("a", "k", "v");
    EXPECT_FALSE(ini_.SaveLines()) << name;
    EXPECT_FALSE(ini_.LastOpenResult());
    EXPECT_FALSE(ini_.StoreString("a", "k", "w")) << name;
    // The failed stores leave the change in the list, so a later save would still write it.
    EXPECT_EQ(ini_.Lines().back(), "k=w");  // the list keeps the change
  }
  EXPECT_EQ(ReadFile(dir_.File("plain")), "x");
  EXPECT_EQ(dir_.Entries(), Lines{"plain"});
}

TEST_F(CIniFileTest, SaveOverAFolderFailsAndCleansUp) {
  ASSERT_EQ(::mkdir(path_.c_str(), 0755), 0);
  ini_.SetFileName(path_);
  ini_.SetString("a", "k", "v");
  EXPECT_FALSE(ini_.SaveLines());
  // Only the folder remains; the failed save left nothing else.
  EXPECT_EQ(dir_.Entries(), Lines{"test.ini"});
}

// A write that fails part way (here: past the file size limit, which also
// binds root) must leave the old file as it was.
TEST_F(CIniFileTest, FailedWriteLeavesTheOldFile) {
  const std::string old = "[a]\r\nx=1\r\n";
  With(old);
  ini_.GetRawString("a", "x");
  ini_.SetString("a", "big", std::string(64 * 1024, 'b'));

  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // SIGXFSZ is ignored so that passing the limit makes the write fail rather than end the process.
  // Both the limit and the handler are put back before any assertion, so later tests run normally.
  const auto previousHandler = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool saved_ok = ini_.SaveLines();
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, previousHandler);

  EXPECT_FALSE(saved_ok);
  EXPECT_EQ(ReadFile(path_), old);
  EXPECT_EQ(dir_.Entries(), Lines{"test.ini"});
  // The list keeps the unsaved "big=" line: 4 bytes plus 64 KiB of value.
  EXPECT_EQ(ini_.Lines().back().size(), 4u + 64 * 1024);
}

TEST_F(CIniFileTest, LongLinesAndOddBytes) {
  const std::string megabyte(1024 * 1024, 'x');
  EXPECT_EQ(With("[s]\r\nk=" + megabyte + "\r\n").GetRawString("s", "k"), megabyte);
  int position = 0;
  EXPECT_EQ(ini_.GetRawToken("s", "k", ",", position), megabyte);

  // With no LF and no header, the whole megabyte is one line and no lookup can match it.
  EXPECT_EQ(With(megabyte).GetRawString("s", "k"), "error2");  // one line, no LF
  EXPECT_EQ(ini_.Lines().size(), 1u);

  EXPECT_EQ(With("[" + megabyte).GetRawString("", "k"), "error2");
  EXPECT_EQ(With(std::string(100000, '=')).GetRawString("", ""), "error2");
  EXPECT_EQ(With(std::string(100000, '[')).GetRawString("", ""), "error2");
}

// Pseudo-random bytes: lookups give a value or "error2", never a crash, and
// the lines survive a save and a reload unchanged.
TEST_F(CIniFileTest, BinaryFile) {
  std::string bytes;
  std::uint32_t state = 12345;
  for (int i = 0; i < 256 * 1024; ++i) {
    // Each step is a linear congruential update from a fixed seed, and its top byte is kept, so
    // every run sees the same bytes.
    state = state * 1664525u + 1013904223u;
    bytes.push_back(static_cast<char>(state >> 24));
  }
  // The newline first ensures the appended [s] header starts a line of its own.
  bytes += "\n[s]\nk=v\n";
  With(bytes);
  for (const auto* key : {"k", "", "=", "\x01"}) {
    int status = 0;
    ini_.GetString("s", key, status);
    EXPECT_NE(status, CIniFile::kUnreadable);
    int position = 0;
    // An odd section byte and LF as the separator must still only miss, not report unreadable.
    ini_.GetToken("\x80", key, "\x0A", position, status);
    EXPECT_NE(status, CIniFile::kUnreadable);
  }
  ASSERT_TRUE(ini_.LoadLines());
  const Lines before = ini_.Lines();
  ini_.SetString("s", "k", "w");
  ASSERT_TRUE(ini_.SaveLines());
  const Lines after = ini_.Lines();
  ASSERT_TRUE(ini_.LoadLines());
  EXPECT_EQ(ini_.Lines(), after);
  // Equal line counts show that the existing k line was rewritten in place rather than added.
  EXPECT_EQ(before.size(), after.size());
}

TEST(IniStatusOf, MarkersOnly) {
  // Only the exact markers map to -1 and -2; anything else, even "error1 " with a trailing space,
  // gives 0.
  EXPECT_EQ(IniStatusOf("error1"), -1);
  EXPECT_EQ(IniStatusOf("error2"), -2);
  EXPECT_EQ(IniStatusOf("error3"), 0);
  EXPECT_EQ(IniStatusOf("error1 "), 0);
  EXPECT_EQ(IniStatusOf(""), 0);
}

TEST_F(CIniFileTest, LineBreaksInSectionKeyOrValueAreRefused) {
  const std::string file = "[s]\r\nk=v\r\n";
  struct Case {
    std::string section, key, value;
  };
  // A CR or LF in the section, key or value would become extra lines on reload: "s\n[x]" would add
  // a header. SetString and StoreString therefore refuse all of these, leaving both the list and
  // the file as they were.
  const Case cases[] = {
      {"s", "k", "a\nb"}, {"s", "k", "a\r"},  {"s", "k\n", "v"},
      {"s", "\rk", "v"},  {"s\n[x]", "k", "v"}, {"new\r", "k", "v"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.section + "|" + c.key + "|" + c.value));
    auto& ini = With(file);
    ASSERT_TRUE(ini.LoadLines());
    EXPECT_FALSE(ini.SetString(c.section, c.key, c.value));
    EXPECT_EQ(ini.Lines(), (Lines{"[s]", "k=v"}));
    EXPECT_FALSE(ini.StoreString(c.section, c.key, c.value));
    EXPECT_EQ(ReadFile(path_), file);
  }
  // Other control bytes are data, as typed.
  EXPECT_TRUE(With(file).StoreString("s", "k", "a\tb"));
  // A tab is stored and read back unchanged.
  EXPECT_EQ(ini_.GetRawString("s", "k"), "a\tb");
}

}  // namespace
}  // namespace plakor
