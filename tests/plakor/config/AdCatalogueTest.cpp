// The catalogue's rules: what is shown, the next number, the limits, the
// identity check, the number fields, program_no room and picture checks.
#include "plakor/config/AdCatalogue.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "plakor/config/AdFieldRules.h"
#include "plakor/config/IniLines.h"
#include "plakor/config/PictureCheck.h"
#include "tests/support/ScopedUnprivileged.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFiles.h"

namespace plakor {
namespace {

using Lines = std::vector<std::string>;

// One [pic-n] section with path, name and adv_type in the order the catalogue writes them.
Lines Entry(int n, const std::string& path, const std::string& name, int adType) {
  return {"[pic-" + std::to_string(n) + "]", "path=" + path, "name=" + name, "adv_type=" + std::to_string(adType)};
}

// A [system] section with total_pic and ad_version 3, followed by the given sections.
Lines File(int total, const std::vector<Lines>& entries) {
  Lines lines = {"[system]", "total_pic=" + std::to_string(total), "ad_version=3"};
  for (const auto& e : entries) lines.insert(lines.end(), e.begin(), e.end());
  return lines;
}

// Joins the lines with CRLF, the ending the catalogue itself writes.
std::string Text(const Lines& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}

TEST(AdCatalogueRules, ShownEntriesAndTheNextNumber) {
  struct Row {
    const char* what;
    Lines lines;
    std::vector<std::pair<int, std::string>> shown;  // number, label
    int next;
  };
  // nextNumber is one past the larger of total_pic and the highest section number: total_pic 2
  // with [pic-7] gives 8, total_pic 9 with only [pic-1] gives 10. Sections past total_pic and an
  // adv_type of 5 are not shown, and an empty name falls back to the path's file name, then to the
  // section name.
  const Row rows[] = {
      {"dense", File(2, {Entry(1, "/p/a.jpg", "a", 0), Entry(2, "/p/b.gif", "b", 2)}), {{1, "a"}, {2, "b"}}, 3},
      {"empty name, absolute path", File(1, {Entry(1, "/p/spring.jpg", "", 0)}), {{1, "spring.jpg"}}, 2},
      {"empty name, relative path", File(1, {Entry(1, "red4.jpg", "", 1)}), {{1, "red4.jpg"}}, 2},
      {"no name, no path", File(1, {{"[pic-1]", "adv_type=0"}}), {{1, "pic-1"}}, 2},
      {"hand-added section past total_pic", File(2, {Entry(1, "/a.jpg", "a", 0), Entry(7, "/b.jpg", "b", 0)}),
       {{1, "a"}}, 8},
      {"total_pic past the sections", File(9, {Entry(1, "/a.jpg", "a", 0)}), {{1, "a"}}, 10},
      {"adv_type out of range", File(1, {Entry(1, "/a.jpg", "a", 5)}), {}, 2},
      {"no file contents", {}, {}, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const CatalogueView view = ViewOfLines(row.lines);
    std::vector<std::pair<int, std::string>> shown;
    for (const auto& entry : view.entries) shown.emplace_back(entry.number, entry.label);
    EXPECT_EQ(shown, row.shown);
    EXPECT_EQ(view.nextNumber, row.next);
    // NextAdNumberOf must agree with the view on the same lines.
    EXPECT_EQ(NextAdNumberOf(row.lines), row.next);
  }
}

TEST(AdCatalogueRules, AddLimits) {
  std::vector<Lines> entries;
  // 255 sections fill the catalogue for every type.
  for (int n = 1; n <= 255; ++n) entries.push_back(Entry(n, "/p/x.jpg", "x", 0));
  const CatalogueView full = ViewOfLines(File(255, entries));
  const CatalogueView twoPowerOn =
      ViewOfLines(File(2, {Entry(1, "/a.jpg", "a", 2), Entry(2, "/b.jpg", "b", 2)}));
  const CatalogueView onePowerOn = ViewOfLines(File(1, {Entry(1, "/a.jpg", "a", 2)}));
  CatalogueView unreadable;
  unreadable.state = CatalogueState::kUnreadable;
  struct Row {
    const char* what;
    const CatalogueView& view;
    AdType type;
    AddRefusal refusal;
  };
  // PowerOn is refused at two entries while other types are still accepted, kOsd is refused for
  // having no menu type, and an unreadable view refuses the add.
  const Row rows[] = {
      {"255 ads", full, AdType::kChannel, AddRefusal::kCatalogueFull},
      {"two PowerOn", twoPowerOn, AdType::kPowerOn, AddRefusal::kTypeFull},
      {"two PowerOn, other type", twoPowerOn, AdType::kChannel, AddRefusal::kNone},
      {"one PowerOn", onePowerOn, AdType::kPowerOn, AddRefusal::kNone},
      {"OSD", onePowerOn, AdType::kOsd, AddRefusal::kNoMenuType},
      {"unreadable", unreadable, AdType::kChannel, AddRefusal::kUnreadable},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(CheckAdd(row.view, CodeOf(row.type)), row.refusal);
  }
}

class AdCatalogueFileTest : public ::testing::Test {
 protected:
  // The file object is pointed at the temporary file before any test runs, and catalogue_ works
  // through it.
  void SetUp() override { config_.SetFileName(path_); }
  testsupport::TempDir dir_{"ad-catalogue"};
  std::string path_ = dir_.File("adv_config.ini");
  AdConfigFile config_;
  AdCatalogue catalogue_{config_};
};

TEST_F(AdCatalogueFileTest, AddTakesTheNumberFromTheFileAsItIsNow) {
  testsupport::WriteFile(path_, Text(File(1, {Entry(1, "/a.jpg", "a", 0)})));
  // Read before the hand edit, so its nextNumber of 2 is stale by the time of the add.
  const CatalogueView before = catalogue_.Read();
  // A hand edit after the tree was read: [pic-7] must not be overwritten.
  testsupport::WriteFile(path_, Text(File(1, {Entry(1, "/a.jpg", "a", 0), Entry(7, "/h.jpg", "h", 1)})));
  // Add reads the file again: total_pic 1 with [pic-7] gives 8, and [pic-7] is left as written.
  const AddOutcome added = catalogue_.Add(0, "/p/new.bmp", "new.bmp");
  ASSERT_TRUE(added.Added());
  EXPECT_EQ(before.nextNumber, 2);
  EXPECT_EQ(added.number, 8);
  EXPECT_EQ(config_.GetAdPath(7), "/h.jpg");
  EXPECT_EQ(config_.GetAdPath(8), "/p/new.bmp");
  // The add raises total_pic to the new number and ad_version from 3 to 4.
  EXPECT_EQ(config_.GetTotalPic(), 8);
  EXPECT_EQ(config_.GetAdVersion(), 4);
  EXPECT_NE(testsupport::ReadFile(path_).find("[pic-8]\r\npath=/p/new.bmp\r\nname=new.bmp\r\nadv_type=0\r\npic_type=2\r\n"), std::string::npos);
}

TEST_F(AdCatalogueFileTest, AddRefusesLongPathsAndUnreadableFiles) {
  testsupport::WriteFile(path_, Text(File(0, {})));
  // "/" plus 255 characters is a 256-character path and is refused; with 254 the 255-character
  // path is accepted.
  EXPECT_EQ(catalogue_.Add(0, "/" + std::string(255, 'p'), "p").refusal, AddRefusal::kPathTooLong);
  EXPECT_TRUE(catalogue_.Add(0, "/" + std::string(254, 'p'), "p").Added());

  const std::string old = testsupport::ReadFile(path_);
  ::chmod(dir_.Path().c_str(), 0777);
  ::chmod(path_.c_str(), ::geteuid() == 0 ? 0600 : 0000);
  {
    // Privileges are dropped, so mode 0000 (or 0600 owned by root) really denies the read.
    testsupport::ScopedUnprivileged nobody;
    ASSERT_TRUE(nobody.Ok());
    // Read reports the file as unreadable and names its path in problem.
    const CatalogueView view = catalogue_.Read();
    EXPECT_EQ(view.state, CatalogueState::kUnreadable);
    EXPECT_NE(view.problem.find(path_), std::string::npos) << view.problem;
    // An add on an unreadable file is refused, not written as a fresh file.
    EXPECT_EQ(catalogue_.Add(0, "/p/x.jpg", "x").refusal, AddRefusal::kUnreadable);
  }
  ::chmod(path_.c_str(), 0644);
  // The refused add left the file byte for byte as it was.
  EXPECT_EQ(testsupport::ReadFile(path_), old);
}

TEST_F(AdCatalogueFileTest, WritesCheckTheEntryIsStillThere) {
  testsupport::WriteFile(path_, Text(File(2, {Entry(1, "/red4.jpg", "red4.jpg", 0), Entry(2, "/blue.gif", "blue.gif", 0)})));
  // The identity ties number, path and name; a write goes ahead only while [pic-1] still holds all
  // three.
  const EntryIdentity red{1, "/red4.jpg", "red4.jpg"};
  const std::vector<KeyEdit> edit = {{"pic-1", "text1", "hello"}};
  EXPECT_EQ(config_.StoreEdits(edit, EditRule::kAlways, true, &red), StoreResult::kWritten);
  // Renumbered by hand: [pic-1] now holds blue.gif.
  testsupport::WriteFile(path_, Text(File(2, {Entry(1, "/blue.gif", "blue.gif", 0), Entry(2, "/red4.jpg", "red4.jpg", 0)})));
  const std::string renumbered = testsupport::ReadFile(path_);
  // After the renumbering, every write checked against red is refused (kEntryChanged or false),
  // and the file stays exactly as renumbered.
  EXPECT_EQ(config_.StoreEdits(edit, EditRule::kAlways, true, &red), StoreResult::kEntryChanged);
  EXPECT_EQ(config_.AddProgramNo(1, 4, &red, true), StoreResult::kEntryChanged);
  EXPECT_EQ(config_.RemoveProgramNo(1, 4, &red, true), StoreResult::kEntryChanged);
  EXPECT_FALSE(config_.DeleteAd(1, &red));
  EXPECT_EQ(testsupport::ReadFile(path_), renumbered);
  const EntryIdentity moved{2, "/red4.jpg", "red4.jpg"};
  // Checked against its new number, the same write goes through.
  EXPECT_EQ(config_.AddProgramNo(2, 4, &moved, true), StoreResult::kWritten);
  EXPECT_EQ(config_.GetProgramNo(2), "4");
  EXPECT_EQ(config_.GetAdVersion(), 4) << "the tick and its version bump in one save";
}

TEST(AdFieldRules, NumberFields) {
  struct Row {
    std::string text;
    NumberField field;
    std::optional<int> value;
    bool empty;
  };
  // Position takes 0 to 65535 and Duration up to 2147483647, the largest int; signs, letters and
  // spaces are refused, and only empty text sets empty.
  const Row rows[] = {
      {"0", NumberField::kPosition, 0, false},
      {"65535", NumberField::kPosition, 65535, false},
      {"65536", NumberField::kPosition, std::nullopt, false},
      {"99999999999", NumberField::kDuration, std::nullopt, false},
      {"2147483647", NumberField::kDuration, 2147483647, false},
      {"2147483648", NumberField::kDuration, std::nullopt, false},
      {"-1", NumberField::kPosition, std::nullopt, false},
      {"12a", NumberField::kDuration, std::nullopt, false},
      {" 5", NumberField::kDuration, std::nullopt, false},
      {"", NumberField::kPosition, std::nullopt, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    const NumberFieldRead read = ReadNumberField(row.text, row.field);
    EXPECT_EQ(read.value, row.value);
    EXPECT_EQ(read.empty, row.empty);
    // A refusal text is given exactly when there is neither a value nor an empty field.
    EXPECT_EQ(read.refusal.empty(), row.value.has_value() || row.empty);
  }
}

TEST(AdFieldRules, ProgramNoRoom) {
  std::string full;
  // 300 comma-separated numbers from 0 to 299 fill every position.
  for (int i = 0; i < 300; ++i) full += (i ? "," : "") + std::to_string(i);
  std::string long511(511, '1');
  struct Row {
    std::string list;
    int largest;
    std::size_t room;
    int next;
    bool takes;
  };
  const Row rows[] = {
      {"", 9, 256, 5, true},           // 512 / 2 by characters (first needs no comma)
      {"", 999, 128, 5, true},         // by characters: 4 each
      {"0,3", 9, 254, 7, true},
      {full, 9, 0, 300, false},        // 300 positions
      {long511, 9, 0, 1, false},       // 511 characters
      {std::string(509, '1'), 9, 1, 7, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.list.substr(0, 20));
    // Room is the lesser of what the 512 characters allow and what is left of 300 positions. For
    // example, "0,3" uses 3 characters, leaving 509, and each further one-digit entry costs 2, so
    // 254; 509 ones leave 3 characters and room for 1.
    EXPECT_EQ(ProgramNoRoom(row.list, row.largest), std::min<std::size_t>(row.room, 300 - CountProgramNo(row.list)));
    EXPECT_EQ(ProgramNoTakes(row.list, row.next), row.takes);
  }
}

TEST(PictureCheckRules, ProblemsAndSummary) {
  const std::vector<std::uint8_t> jpeg = {0xFF, 0xD8, 0xFF, 0xE0};
  const std::vector<std::uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a'};
  const std::vector<std::uint8_t> bmp = {'B', 'M', 0, 0};
  // The type comes from the leading bytes, whatever the file is called; a lone 'x' matches none.
  EXPECT_EQ(PictureTypeOfContent(jpeg), PictureType::kJpeg);
  EXPECT_EQ(PictureTypeOfContent(gif), PictureType::kGif);
  EXPECT_EQ(PictureTypeOfContent(bmp), PictureType::kBmp);
  EXPECT_EQ(PictureTypeOfContent(std::vector<std::uint8_t>{'x'}), std::nullopt);

  struct Row {
    const char* what;
    PictureFileFacts facts;
    std::vector<std::string> problemStarts;
    std::string summary;
  };
  const Row rows[] = {
      {"good", {"/p/a.jpg", true, "", 12345, PictureType::kJpeg, true, 320, 240, false}, {}, "12,345 bytes, 320 x 240, 5 sections"},
      {"missing", {"/p/a.jpg", false, "No such file or directory", 0, {}, false, 0, 0, false},
       {"The picture cannot be read: No such file"}, ""},
      {"type vs content", {"/p/a.gif", true, "", 3072, PictureType::kJpeg, true, 2, 2, false},
       {"The file is a JPEG picture, but its name makes it GIF"}, "3,072 bytes, 2 x 2, 1 section"},
      {"not a picture", {"/p/a.bmp", true, "", 10, {}, false, 0, 0, false},
       {"The file is not a JPEG", "The picture cannot be decoded"}, "10 bytes, 1 section"},
      {"exactly 255 sections", {"/p/a.bmp", true, "", 783360, PictureType::kBmp, true, 9, 9, false}, {}, "783,360 bytes, 9 x 9, 255 sections"},
      {"one byte more", {"/p/a.bmp", true, "", 783361, PictureType::kBmp, true, 9, 9, false},
       {"The picture is larger than 255 sections (783,360 bytes)"}, "783,361 bytes, 9 x 9, 256 sections"},
      {"empty", {"/p/a.jpg", true, "", 0, {}, false, 0, 0, false}, {"The picture file is empty"}, "0 bytes, 0 sections"},
      {"cut short", {"/p/a.jpg", true, "", 400000, PictureType::kJpeg, true, 1920, 1080, true},
       {"The file is cut short: 400,000 bytes, the picture needs more."}, "400,000 bytes, 1920 x 1080, 131 sections"},
  };
  // Problems are matched in order and only by their start. Sections follow from the size: 783,360
  // bytes make exactly 255 and one byte more makes 256, so a section holds 783360 / 255 = 3072
  // bytes. Hence 12,345 bytes give 5 sections and 400,000 give 131.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const PictureReport report = CheckPicture(row.facts);
    ASSERT_EQ(report.problems.size(), row.problemStarts.size());
    for (std::size_t i = 0; i < row.problemStarts.size(); ++i) {
      EXPECT_TRUE(report.problems[i].starts_with(row.problemStarts[i])) << report.problems[i];
    }
    EXPECT_EQ(report.summary, row.summary);
  }
}

}  // namespace
}  // namespace plakor
