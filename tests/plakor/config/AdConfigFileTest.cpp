/*
 * Checks AdConfigFile, which reads and writes an ad catalogue INI file made of a [system] section
 * and numbered [pic-N] sections, against real files in a temporary folder. The fixture's With
 * writes the given bytes to the catalogue path and rebinds the one shared AdConfigFile, so each
 * case starts from exactly the bytes it names. Because every setter saves at once, most tests
 * check either the getters or the file's exact bytes afterwards. Helpers build program_no lists
 * and ad sections, and an inotify watch counts renames into the folder to show that DeleteAd saves
 * in one step. The AdCodes tests cover picture types guessed from a path and the ad and STB type
 * names.
 */
#include "plakor/config/AdConfigFile.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tests/support/TestFiles.h"
#include "common/files/UniqueFd.h"
#include "tests/support/TempDir.h"
#include "plakor/config/AdCodes.h"
#include "plakor/config/AdConfigKeys.h"

namespace plakor {
namespace {

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

class AdConfigFileTest : public ::testing::Test {
 public:
  // The bytes are written before SetFileName, so the reader sees them on its next lookup. It
  // returns the shared member, so a reference taken from an earlier With still refers to the
  // rebound file, which DeleteAdWithGapsAndOddTotals relies on.
  AdConfigFile& With(std::string_view bytes) {
    WriteFile(path_, bytes);
    file_.SetFileName(path_);
    return file_;
  }
  const std::string& Path() const { return path_; }

 protected:
  TempDir dir_;
  // This initialiser reads dir_, which works only because dir_ is declared first and members are
  // built in declaration order; swapping the two would call File on an unconstructed TempDir.
  std::string path_ = dir_.File(AdConfigFile::kFileName);
  AdConfigFile file_;
};

// Lines end in CR LF. text1 holds non-ASCII bytes so the getter is shown to return them byte for
// byte. [pic-2] has only a path, so its other keys serve as the missing-key cases below.
constexpr std::string_view kSample =
    "[system]\r\n"
    "total_pic=2\r\n"
    "ad_version=7\r\n"
    "bitrate=150\r\n"
    "send_speed=3\r\n"
    "ts_speed=4\r\n"
    "adv_pid=33\r\n"
    "[pic-1]\r\n"
    "path=D:\\ads\\a.jpg\r\n"
    "name=a.jpg\r\n"
    "adv_type=2\r\n"
    "pic_type=0\r\n"
    "text1=\xC4\xE3\xBA\xC3\r\n"
    "text2=second line\r\n"
    "pos_x=100\r\n"
    "pos_y=50\r\n"
    "duration=10\r\n"
    "stb_type=1\r\n"
    "program_no=1,2,3\r\n"
    "[pic-2]\r\n"
    "path=b.gif\r\n";

TEST_F(AdConfigFileTest, GettersReadTheKeys) {
  auto& f = With(kSample);
  EXPECT_EQ(f.GetAdPath(1), "D:\\ads\\a.jpg");
  EXPECT_EQ(f.GetAdName(1), "a.jpg");
  EXPECT_EQ(f.GetAdText1(1), "\xC4\xE3\xBA\xC3");
  EXPECT_EQ(f.GetAdText2(1), "second line");
  EXPECT_EQ(f.GetProgramNo(1), "1,2,3");
  EXPECT_EQ(f.GetAdvType(1), 2);
  EXPECT_EQ(f.GetStbType(1), 1);
  EXPECT_EQ(f.GetDuration(1), 10);
  EXPECT_EQ(f.GetPosX(1), 100);
  EXPECT_EQ(f.GetPosY(1), 50);
  EXPECT_EQ(f.GetSendSpeed(), 3);
  EXPECT_EQ(f.GetTsSpeed(), 4);
  EXPECT_EQ(f.GetBitrate(), 150);
  EXPECT_EQ(f.GetAdVersion(), 7);
  EXPECT_EQ(f.GetTotalPic(), 2);

  // Missing keys: empty text, -2.
  EXPECT_EQ(f.GetAdName(2), "");
  EXPECT_EQ(f.GetProgramNo(2), "");
  EXPECT_EQ(f.GetAdvType(2), -2);
  // Ad 9 has no section at all and still gives the same -2 as a key missing from an existing
  // section.
  EXPECT_EQ(f.GetPosX(9), -2);

  // Missing file: empty text, -1, no ads.
  f.SetFileName(dir_.File("missing.ini"));
  EXPECT_EQ(f.GetAdPath(1), "");
  EXPECT_EQ(f.GetDuration(1), -1);
  EXPECT_EQ(f.GetBitrate(), -1);
  // Unlike the other integer getters, which give -1 here, GetTotalPic gives 0, so a missing file
  // reads as holding no ads.
  EXPECT_EQ(f.GetTotalPic(), 0);
}

TEST_F(AdConfigFileTest, TotalPicReadsAsAtoi) {
  struct Case {
    std::string file;
    int total;
  };
  // Each case is traced as atoi would read it: " 12abc" skips the blank and stops at 'a', giving
  // 12, and "abc" gives 0. An absent key also gives 0, not -2. In the empty-line case the blank
  // line ends [system] for the lookup, so total_pic is never reached.
  const Case cases[] = {
      {"[system]\ntotal_pic=3\n", 3},
      {"[system]\ntotal_pic= 12abc\n", 12},
      {"[system]\ntotal_pic=abc\n", 0},
      {"[system]\nad_version=1\n", 0},
      {"[system]\n\ntotal_pic=3\n", 0},  // after an empty line: not found
      {"", 0},
  };
  // Every case rewrites the same fixture path, so no case sees the previous one's file.
  for (const auto& c : cases) EXPECT_EQ(With(c.file).GetTotalPic(), c.total) << c.file;
}

TEST_F(AdConfigFileTest, SettersStoreAtOnce) {
  auto& f = With("[system]\r\ntotal_pic=1\r\n[pic-1]\r\npath=x.jpg\r\nextra=kept\r\n");
  // A lookup runs first, as in FirstSetCreatesTheFile, so the lines the setters edit come from the
  // file.
  f.GetTotalPic();
  EXPECT_TRUE(f.SetAdPath(1, "y.bmp"));
  EXPECT_TRUE(f.SetAdName(1, "y"));
  EXPECT_TRUE(f.SetAdText1(1, "t1"));
  EXPECT_TRUE(f.SetAdText2(1, ""));
  // CodeOf(AdType::kOsd) stores 4 and StbType::kBoth stores 2, the same codes AdTypeName and
  // StbTypeName name in NamesAndSections. PictureTypeOf("y.bmp") stores 2, as the expected text
  // shows.
  EXPECT_TRUE(f.SetAdvType(1, CodeOf(AdType::kOsd)));
  EXPECT_TRUE(f.SetPicType(1, PictureTypeOf("y.bmp")));
  EXPECT_TRUE(f.SetStbType(1, CodeOf(StbType::kBoth)));
  EXPECT_TRUE(f.SetDuration(1, 5));
  EXPECT_TRUE(f.SetPosX(1, -3));
  EXPECT_TRUE(f.SetPosY(1, 0));
  EXPECT_TRUE(f.SetTotalPic(2));
  EXPECT_TRUE(f.SetSendSpeed(8));
  EXPECT_TRUE(f.SetTsSpeed(9));
  EXPECT_TRUE(f.SetBitrate(200));
  EXPECT_TRUE(f.SetAdVersion(31));
  // An existing key is rewritten where it stands (path=y.bmp stays ahead of extra=kept). New keys
  // are added after the last line of their section, in the order the setters ran: after total_pic
  // in [system], after extra in [pic-1].
  EXPECT_EQ(ReadFile(path_),
            "[system]\r\ntotal_pic=2\r\nsend_speed=8\r\nts_speed=9\r\nbitrate=200\r\nad_version=31\r\n"
            "[pic-1]\r\npath=y.bmp\r\nextra=kept\r\nname=y\r\ntext1=t1\r\ntext2=\r\nadv_type=4\r\n"
            "pic_type=2\r\nstb_type=2\r\nduration=5\r\npos_x=-3\r\npos_y=0\r\n");
}

TEST_F(AdConfigFileTest, FirstSetCreatesTheFile) {
  file_.SetFileName(path_);
  EXPECT_EQ(file_.GetAdPath(1), "");
  EXPECT_TRUE(file_.SetAdPath(1, "a.jpg"));
  // With no file and no [system] section, the first setter writes only the ad's header and its one
  // key.
  EXPECT_EQ(ReadFile(path_), "[pic-1]\r\npath=a.jpg\r\n");
}

// The folder does not exist, so every save fails. The bool calls report false, and AddProgramNo
// reports kSaveFailed rather than kUnchanged, so a caller can tell a failed write from a no-op.
TEST_F(AdConfigFileTest, SaveFailureIsReported) {
  file_.SetFileName(dir_.File("no/such/folder/adv_config.ini"));
  EXPECT_FALSE(file_.SetAdPath(1, "a.jpg"));
  EXPECT_FALSE(file_.SetTotalPic(1));
  EXPECT_FALSE(file_.BumpAdVersion());
  EXPECT_EQ(file_.AddProgramNo(1, 4), StoreResult::kSaveFailed);
}

TEST_F(AdConfigFileTest, VersionBump) {
  struct Case {
    std::optional<std::string> stored;
    int first;
    int second;
  };
  // The version stays within 0..31: 30 goes to 31 and then to 0, and 31 goes to 0. A value out of
  // that range, a negative one, or a missing one counts as having gone out as 0, so the first bump
  // gives 1. INT_MAX also gives 1 rather than overflowing.
  const Case cases[] = {
      {"5", 6, 7},
      {"30", 31, 0},
      {"31", 0, 1},
      {"40", 1, 2},          // hand-edited beyond the range: went out as 0
      {"2147483647", 1, 2},  // no overflow
      {std::nullopt, 1, 2},  // missing: went out as 0
      {"-7", 1, 2},
  };
  for (const auto& c : cases) {
    // These files use LF-only lines, and [system] holds nothing but the optional ad_version.
    auto& f = With("[system]\n" + (c.stored ? "ad_version=" + *c.stored + "\n" : std::string()));
    EXPECT_TRUE(f.BumpAdVersion());
    EXPECT_EQ(f.GetAdVersion(), c.first) << c.stored.value_or("missing");
    EXPECT_TRUE(f.BumpAdVersion());
    EXPECT_EQ(f.GetAdVersion(), c.second) << c.stored.value_or("missing");
  }
}

// nullopt: no program_no key in [pic-1].
struct ListCase {
  std::optional<std::string> stored;
  // The program number to add or remove, not an index into the list.
  int position;
  StoreResult result;
  std::optional<std::string> after;  // stored line value; nullopt: no key
};

// The program_no line sits between ad 1's path and [pic-2], so comparing the whole file also
// checks that [pic-2] is left byte for byte.
std::string FileWithList(const std::optional<std::string>& stored) {
  return "[pic-1]\r\npath=a.jpg\r\n" + (stored ? "program_no=" + *stored + "\r\n" : std::string()) +
         "[pic-2]\r\npath=b.jpg\r\n";
}

// Runs `change` on ad 1 for each case: its result and the file it leaves.
template <typename Change>
void ExpectListChanges(AdConfigFileTest& test, std::span<const ListCase> cases, Change change) {
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.stored.value_or("missing"));
    AdConfigFile& f = test.With(FileWithList(c.stored));
    EXPECT_EQ(change(f, c.position), c.result);
    // For kUnchanged, the file must still hold the stored text exactly, with no key line when
    // stored is nullopt, so a no-op never rewrites the list in another form.
    EXPECT_EQ(ReadFile(test.Path()), FileWithList(c.result == StoreResult::kUnchanged ? c.stored : c.after));
  }
}

TEST_F(AdConfigFileTest, AddProgramNo) {
  // Pieces are compared as numbers, so "05" matches 5 and "x" matches 0, and empty pieces are kept
  // as they are. A new number is added after one more comma, so "1," plus 2 gives "1,,2". An empty
  // or missing value becomes just the number.
  const ListCase cases[] = {
      {std::nullopt, 5, StoreResult::kWritten, "5"},
      {"", 5, StoreResult::kWritten, "5"},
      {"3", 5, StoreResult::kWritten, "3,5"},
      {"3,5", 5, StoreResult::kUnchanged, "3,5"},
      {",,5,,", 5, StoreResult::kUnchanged, ",,5,,"},
      {"1,,5", 7, StoreResult::kWritten, "1,,5,7"},
      {"1,", 2, StoreResult::kWritten, "1,,2"},
      {"05", 5, StoreResult::kUnchanged, "05"},  // compared as numbers
      {"x", 0, StoreResult::kUnchanged, "x"},    // atoi("x") is 0
      {"4", -1, StoreResult::kWritten, "4,-1"},
  };
  ExpectListChanges(*this, cases, [](AdConfigFile& f, int position) { return f.AddProgramNo(1, position); });
}

TEST_F(AdConfigFileTest, AddProgramNoOnlyForPositiveAds) {
  const auto file = FileWithList(std::nullopt);
  for (int n : {0, -1}) {
    // Ad numbers below 1 give kUnchanged and leave the file as written.
    EXPECT_EQ(With(file).AddProgramNo(n, 3), StoreResult::kUnchanged);
    EXPECT_EQ(ReadFile(path_), file);
  }
}

TEST_F(AdConfigFileTest, RemoveProgramNo) {
  // Only the first match goes, so "4,4,5" keeps one 4. A number that is not last goes together
  // with the separators after it. For the last piece the cut starts at the comma before it, so
  // removing 2 from "1,,2" leaves "1,". A number that is not in the list, or a missing key, leaves
  // the file alone.
  const ListCase cases[] = {
      {"1,2,3", 2, StoreResult::kWritten, "1,3"},
      {"1,2,3", 3, StoreResult::kWritten, "1,2"},
      {"1,2,3", 1, StoreResult::kWritten, "2,3"},
      {"7", 7, StoreResult::kWritten, ""},
      {"4,4,5", 4, StoreResult::kWritten, "4,5"},
      {"1,,2,3", 1, StoreResult::kWritten, "2,3"},    // separators after it go too
      {"1,2,,", 2, StoreResult::kWritten, "1"},       // last piece: cut before it
      {"1,,2", 2, StoreResult::kWritten, "1,"},       // only one "," goes
      {",5", 5, StoreResult::kWritten, ""},
      {"0,3,1", 0, StoreResult::kWritten, "3,1"},
      {"1,2", 9, StoreResult::kUnchanged, "1,2"},
      {",,,", 0, StoreResult::kUnchanged, ",,,"},
      {std::nullopt, 1, StoreResult::kUnchanged, std::nullopt},
      {"", 0, StoreResult::kUnchanged, ""},
  };
  ExpectListChanges(*this, cases, [](AdConfigFile& f, int position) { return f.RemoveProgramNo(1, position); });
}

// The old fixed working buffers are gone: long lists are neither cut nor refused.
TEST_F(AdConfigFileTest, LongProgramNoLists) {
  std::string list;
  // Builds "0,1,...,1999", so 1999 is already present and adding it again is kUnchanged.
  for (int i = 0; i < 2000; ++i) list += (i ? "," : "") + std::to_string(i);
  auto& f = With(FileWithList(list));
  EXPECT_EQ(f.AddProgramNo(1, 1999), StoreResult::kUnchanged);
  EXPECT_EQ(f.AddProgramNo(1, 5000), StoreResult::kWritten);
  EXPECT_EQ(f.GetProgramNo(1), list + ",5000");
  EXPECT_EQ(f.RemoveProgramNo(1, 5000), StoreResult::kWritten);
  EXPECT_EQ(f.RemoveProgramNo(1, 1000), StoreResult::kWritten);
  auto expected = list;
  // Erasing from one byte past the comma, for five bytes, removes "1000,": "...,999,1000,1001,..."
  // becomes "...,999,1001,...".
  expected.erase(expected.find(",1000,") + 1, 5);
  EXPECT_EQ(f.GetProgramNo(1), expected);
}

std::string AdSection(int n, std::string_view path) {
  // Every section is just a path plus adv_type=0, so a renumbered section differs from its source
  // only in its header.
  return "[pic-" + std::to_string(n) + "]\r\npath=" + std::string(path) + "\r\nadv_type=0\r\n";
}

TEST_F(AdConfigFileTest, DeleteAdClosesTheGap) {
  struct Case {
    int total;
    int remove;
    std::string after;  // sections after [system]
  };
  // Deleting ad 2 of 4 removes its section and renames [pic-3] and [pic-4] down by one. total_pic
  // drops from 4 to 3 while ad_version stays 5, so a deletion does not bump the version.
  const Case cases[] = {
      {4, 2, AdSection(1, "a") + AdSection(2, "c") + AdSection(3, "d")},
      {4, 4, AdSection(1, "a") + AdSection(2, "b") + AdSection(3, "c")},
      {4, 1, AdSection(1, "b") + AdSection(2, "c") + AdSection(3, "d")},
  };
  for (const auto& c : cases) {
    auto& f = With("[system]\r\ntotal_pic=" + std::to_string(c.total) + "\r\nad_version=5\r\n" +
                   AdSection(1, "a") + AdSection(2, "b") + AdSection(3, "c") + AdSection(4, "d"));
    EXPECT_TRUE(f.DeleteAd(c.remove));
    EXPECT_EQ(ReadFile(path_), "[system]\r\ntotal_pic=3\r\nad_version=5\r\n" + c.after) << c.remove;
  }

  auto& f = With("[system]\r\ntotal_pic=1\r\n" + AdSection(1, "a"));
  EXPECT_TRUE(f.DeleteAd(1));
  // Deleting the only ad leaves [system] with total_pic=0 and no ad sections.
  EXPECT_EQ(ReadFile(path_), "[system]\r\ntotal_pic=0\r\n");
}

TEST_F(AdConfigFileTest, DeleteAdWithGapsAndOddTotals) {
  // A gap moves down with the sections around it.
  auto& f = With("[system]\r\ntotal_pic=4\r\n" + AdSection(1, "a") + AdSection(2, "b") + AdSection(4, "d"));
  EXPECT_TRUE(f.DeleteAd(1));
  EXPECT_EQ(ReadFile(path_), "[system]\r\ntotal_pic=3\r\n" + AdSection(1, "b") + AdSection(3, "d"));

  // A hand-edited huge total does not make the walk run for ages.
  With("[system]\r\ntotal_pic=2000000000\r\n" + AdSection(1, "a") + AdSection(2, "b"));
  EXPECT_TRUE(f.DeleteAd(1));
  EXPECT_EQ(ReadFile(path_), "[system]\r\ntotal_pic=1999999999\r\n" + AdSection(1, "b"));

  // Missing total_pic counts as 0: the section goes, total_pic becomes -1.
  With(AdSection(1, "a") + AdSection(2, "b"));
  EXPECT_TRUE(f.DeleteAd(1));
  // With no [system] section, total_pic is written as 0 minus 1 in a new [system] section after
  // the remaining ad, and [pic-2] keeps its number.
  EXPECT_EQ(ReadFile(path_), AdSection(2, "b") + "[system]\r\ntotal_pic=-1\r\n");

  const auto file = AdSection(1, "a");
  // Ad 0 is refused with false and nothing is written.
  EXPECT_FALSE(With(file).DeleteAd(0));
  EXPECT_EQ(ReadFile(path_), file);
}

TEST(AdCodes, PictureTypeOf) {
  struct Case {
    const char* path;
    PictureType type;
  };
  // Only an all-lowercase or all-uppercase jpg, jpeg or bmp ending counts. "a.Jpg" and "a.Bmp"
  // fall through to GIF, as does any path without such an ending. No dot is needed: "jpg" and
  // "photojpg" end in jpg, while "pg" is too short to.
  const Case cases[] = {
      {"a.jpg", PictureType::kJpeg},  {"a.JPG", PictureType::kJpeg},  {"a.JPEG", PictureType::kJpeg},
      {"a.jpeg", PictureType::kJpeg}, {"a.bmp", PictureType::kBmp},   {"a.BMP", PictureType::kBmp},
      {"a.gif", PictureType::kGif},   {"a.Jpg", PictureType::kGif},   {"a.Bmp", PictureType::kGif},
      {"noext", PictureType::kGif},   {"", PictureType::kGif},        {"pg", PictureType::kGif},
      {"jpg", PictureType::kJpeg},    {"D:\\x\\photojpg", PictureType::kJpeg},
  };
  for (const auto& c : cases) EXPECT_EQ(PictureTypeOf(c.path), c.type) << c.path;
}

TEST(AdCodes, NamesAndSections) {
  // Names are looked up by stored code, and any code outside the table gives nullopt.
  // AdSectionName gives the header text without its brackets.
  EXPECT_EQ(AdTypeName(0), "Channel Adv");
  EXPECT_EQ(AdTypeName(1), "Hang out Adv");
  EXPECT_EQ(AdTypeName(2), "PowerOn Adv");
  EXPECT_EQ(AdTypeName(3), "Default Chn Adv");
  EXPECT_EQ(AdTypeName(4), "OSD Adv");
  EXPECT_EQ(AdTypeName(5), std::nullopt);
  EXPECT_EQ(AdTypeName(-1), std::nullopt);
  EXPECT_EQ(StbTypeName(0), "HD STB");
  EXPECT_EQ(StbTypeName(1), "SD STB");
  EXPECT_EQ(StbTypeName(2), "Both");
  EXPECT_EQ(StbTypeName(3), std::nullopt);
  EXPECT_EQ(adkey::AdSectionName(12), "pic-12");
}

// Renames into the folder while `act` runs: each atomic save is one.
template <typename Act>
int SavesDuring(const std::string& folder, const std::string& name, Act act) {
  // The watch is non-blocking, so once act has returned, the read loop drains the queued events
  // and stops when read reports no more data.
  const files::UniqueFd watch(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  EXPECT_TRUE(watch.Valid());
  // IN_MOVED_TO fires when a file is renamed into the folder. A save that writes a temporary file
  // and renames it over the target therefore counts once, while writes in place count nothing.
  EXPECT_GE(inotify_add_watch(watch.Get(), folder.c_str(), IN_MOVED_TO), 0);
  act();
  int saves = 0;
  // The buffer is aligned for inotify_event so that the cast below reads a properly aligned
  // header.
  alignas(inotify_event) char buffer[64 * 1024];
  for (;;) {
    const ssize_t n = read(watch.Get(), buffer, sizeof buffer);
    if (n <= 0) break;
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      // An event with len 0 carries no name; events for other names in the folder are not counted.
      if (event->len > 0 && name == event->name) ++saves;
      // Events vary in length: each is the fixed header followed by len bytes of name, so this
      // steps to the next one.
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  return saves;
}

TEST_F(AdConfigFileTest, DeleteAdRenumbersInMemoryAndSavesOnce) {
  // With 40 ads, deleting ad 1 renames 39 sections, yet exactly one rename into the folder is
  // seen, so all the renumbering is done in memory before a single save.
  constexpr int kAds = 40;
  std::string before = "[system]\r\ntotal_pic=" + std::to_string(kAds) + "\r\n";
  std::string after = "[system]\r\ntotal_pic=" + std::to_string(kAds - 1) + "\r\n";
  for (int n = 1; n <= kAds; ++n) {
    before += AdSection(n, "p" + std::to_string(n));
    if (n > 1) after += AdSection(n - 1, "p" + std::to_string(n));
  }
  auto& f = With(before);
  bool ok = false;
  EXPECT_EQ(SavesDuring(dir_.Path(), std::string(AdConfigFile::kFileName),
                        [&] { ok = f.DeleteAd(1); }),
            1);
  EXPECT_TRUE(ok);
  EXPECT_EQ(ReadFile(path_), after);
}

TEST_F(AdConfigFileTest, DeleteAdOnAMissingFileWritesNothing) {
  file_.SetFileName(path_);
  // Unlike the setters, which create a missing file, DeleteAd fails and leaves no file behind.
  EXPECT_FALSE(file_.DeleteAd(1));
  EXPECT_FALSE(std::filesystem::exists(path_));
}

TEST_F(AdConfigFileTest, StoreEditsWritesOnceAndBumpsOnlyOnChange) {
  auto& f = With("[system]\r\nad_version=31\r\n[pic-1]\r\npos_x = 5\r\ntext1=\r\n[pic-2]\r\n");
  const std::vector<KeyEdit> same = {{"pic-1", "pos_x", "5"}, {"pic-1", "text1", ""}};
  // With kOnlyDifferent, each edit is compared with the stored value as read, so "pos_x = 5"
  // matches "5" and the empty text1 matches "". The result is kUnchanged with no write, and no
  // version bump even though the bump flag is true.
  EXPECT_EQ(f.StoreEdits(same, EditRule::kOnlyDifferent, true), StoreResult::kUnchanged);
  EXPECT_EQ(ReadFile(path_), "[system]\r\nad_version=31\r\n[pic-1]\r\npos_x = 5\r\ntext1=\r\n[pic-2]\r\n");

  const std::vector<KeyEdit> some = {
      {"pic-1", "pos_x", "5"}, {"pic-1", "pos_y", "0"}, {"pic-1", "text2", ""}};
  // One edit differs, so all are written in one save. The existing pos_x line keeps its spacing,
  // the new keys go after text1, and version 31 goes to 0 in the same write.
  EXPECT_EQ(f.StoreEdits(some, EditRule::kOnlyDifferent, true), StoreResult::kWritten);
  EXPECT_EQ(ReadFile(path_),
            "[system]\r\nad_version=0\r\n[pic-1]\r\npos_x = 5\r\ntext1=\r\npos_y=0\r\ntext2=\r\n"
            "[pic-2]\r\n");

  const std::vector<KeyEdit> always = {{"pic-2", "path", "a.jpg"}, {"system", "total_pic", "2"}};
  // kAlways writes even unchanged values. With false as the last argument, the version stays 0;
  // the next call with true raises it to 1.
  EXPECT_EQ(f.StoreEdits(always, EditRule::kAlways, false), StoreResult::kWritten);
  EXPECT_EQ(f.GetAdVersion(), 0);
  EXPECT_EQ(f.GetAdPath(2), "a.jpg");
  EXPECT_EQ(f.GetTotalPic(), 2);
  EXPECT_EQ(f.StoreEdits(always, EditRule::kAlways, true), StoreResult::kWritten);
  EXPECT_EQ(f.GetAdVersion(), 1);
}

// A missing version went out as 0: the edit's raise stores 1, never 0 again.
TEST_F(AdConfigFileTest, StoreEditsWithAMissingVersionStoresOne) {
  auto& f = With("[system]\r\n");
  const std::vector<KeyEdit> edit = {{"pic-1", "duration", "3"}};
  EXPECT_EQ(f.StoreEdits(edit, EditRule::kAlways, true), StoreResult::kWritten);
  EXPECT_EQ(f.GetAdVersion(), 1);
}

}  // namespace
}  // namespace plakor
