// The window never writes over what it could not read, follows the file,
// checks an entry before it writes to it and holds the sender's limits.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>
#include <functional>

#include "tests/plakor/ui/catalogue/UiTestSupport.h"
#include "plakor/ui/catalogue/CClassView.h"
#include "plakor/ui/channels/CFileView.h"
#include "plakor/ui/editor/CPlakorView.h"
#include "plakor/config/PictureCheck.h"
#include "tests/support/ScopedUnprivileged.h"
#include "common/text/DecimalText.h"

namespace plakor::ui {
namespace {

using test::ChildrenOf;
using test::IniText;
using test::Window;
using testsupport::TempDir;
using test::Children;

// Bounds each wait for a reread; qWaitFor returns as soon as its condition holds.
constexpr int kWaitMs = 5000;  // a reread follows a change within a fraction of this

// The section's lines come in a fixed order: header, path, name, adv_type, pic_type, text1, text2,
// pos_x, pos_y, duration. Tests replace index 0 to renumber, index 5 to set text1 and index 6 to
// set text2. pic_type is derived from the path, so binding finds nothing to settle.
std::vector<std::string> Entry(int n, const std::string& path, const std::string& name, int adType) {
  return {"[pic-" + std::to_string(n) + "]", "path=" + path, "name=" + name,
          "adv_type=" + std::to_string(adType), "pic_type=" + std::to_string(CodeOf(PictureTypeOf(path))),
          "text1=", "text2=", "pos_x=0", "pos_y=0", "duration=0"};
}

// The [system] section takes total_pic as given, which may exceed the number of sections, followed
// by fixed version and sender keys.
std::string Catalogue(int total, const std::vector<std::vector<std::string>>& entries) {
  std::vector<std::string> lines = {"[system]", "total_pic=" + std::to_string(total), "ad_version=5",
                                    "bitrate=900", "send_speed=7", "ts_speed=8"};
  for (const auto& entry : entries) lines.insert(lines.end(), entry.begin(), entry.end());
  return IniText(lines);
}

class GuardTest : public ::testing::Test {
 protected:
  std::string IniPath() const { return dir_.File("adv_config.ini"); }
  // Writes the path in place, unlike ReplaceIni.
  void WriteIni(std::string_view text) { test::WriteFile(IniPath(), text); }
  // As another tool saves: a new file renamed over the old one.
  void ReplaceIni(std::string_view text) {
    test::WriteFile(dir_.File("other-tool.tmp"), text);
    ASSERT_EQ(std::rename(dir_.File("other-tool.tmp").c_str(), IniPath().c_str()), 0);
  }
  std::string Ini() const { return test::ReadFile(IniPath()); }
  AdConfigFile Config() const { return test::ConfigIn(dir_); }
  QLineEdit* Field(Window& window, const char* name) { return window.Editor().findChild<QLineEdit*>(name); }
  // row is a position under the type node, not an entry number.
  void ClickEntry(Window& window, AdType type, int row) {
    test::LeftClick(window.Catalogue().Tree(), window.Catalogue().TypeNode(type)->child(row));
  }
  // Add opens a file dialog, so its answer is set before the menu click.
  void AddFromMenu(Window& window, AdType type, const std::string& picture) {
    test::RightClick(window.Catalogue().Tree(), window.Catalogue().TypeNode(type));
    test::PickFileInNextDialog(QString::fromStdString(picture));
    test::ClickMenuItem(window.Catalogue().Menu().menu, window.Catalogue().Menu().add);
  }

  TempDir dir_{"ui-guard"};
};

// The file of another user (mode 0640) in a folder the operator may write:
// the pane says why in place of the tree, nothing writes, and the file stays
// byte for byte; once readable, the catalogue comes back by itself.
TEST_F(GuardTest, AnUnreadableCatalogueIsShownAsSuchAndNeverReplaced) {
  // Three entries, one of each adv_type: 0, 1 and 2.
  const std::string before = Catalogue(3, {Entry(1, "/p/a.jpg", "a.jpg", 0), Entry(2, "/p/b.jpg", "b.jpg", 1),
                                          Entry(3, "/p/c.jpg", "c.jpg", 2)});
  WriteIni(before);
  test::WritePicture(dir_.File("n.jpg"));
  ::chmod(dir_.Path().c_str(), 0777);
  ::chmod(IniPath().c_str(), ::geteuid() == 0 ? 0640 : 0000);  // another user's file
  // From here on the test runs unprivileged, able to write the folder but not to read the file.
  testsupport::ScopedUnprivileged nobody;
  ASSERT_TRUE(nobody.Ok());
  Window window(dir_);
  CClassView& catalogue = window.Catalogue();
  EXPECT_FALSE(catalogue.Writable());
  EXPECT_FALSE(catalogue.Tree()->isVisible());
  auto* problem = catalogue.findChild<QLabel*>("problemLabel");
  ASSERT_NE(problem, nullptr);
  EXPECT_TRUE(problem->isVisible());
  // The problem label stands in place of the tree and gives the path, the system's reason and a
  // red style.
  EXPECT_TRUE(problem->text().contains(QString::fromStdString(IniPath()))) << problem->text().toStdString();
  EXPECT_TRUE(problem->text().contains("Permission denied")) << problem->text().toStdString();
  EXPECT_TRUE(problem->styleSheet().contains("#b00000"));

  // Every command that writes.
  EXPECT_FALSE(window.Editor().findChild<QPushButton*>("openButton")->isEnabled());
  EXPECT_FALSE(Field(window, "text1Field")->isEnabled());
  // Each writing command is called directly, to show that none of them writes while the file
  // cannot be read.
  catalogue.Add();
  catalogue.Rename();
  catalogue.Delete();
  catalogue.LoadCatalogue();
  // Switches the effective user to root only when running as the unprivileged user, runs the
  // action, and switches back; otherwise it runs the action as is.
  const auto asRoot = [](const std::function<void()>& action) {
    if (::geteuid() != testsupport::ScopedUnprivileged::kNobody) return action();
    ASSERT_EQ(::seteuid(0), 0);
    action();
    ASSERT_EQ(::seteuid(testsupport::ScopedUnprivileged::kNobody), 0);
  };
  asRoot([&] {
    ::chmod(IniPath().c_str(), 0644);  // readable again: the owner fixed the mode
    // The bytes are unchanged and the folder holds only the two files the test wrote, so nothing
    // was saved beside the file either.
    EXPECT_EQ(Ini(), before);
    auto entries = dir_.Entries();
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"adv_config.ini", "n.jpg"}));
  });
  // Once the file is readable, a reread brings the tree back. Only a.jpg has adv_type 0, and the
  // reread leaves the bytes untouched.
  catalogue.RereadTree();
  EXPECT_TRUE(catalogue.Writable());
  EXPECT_TRUE(catalogue.Tree()->isVisible());
  EXPECT_EQ(ChildrenOf(catalogue.TypeNode(AdType::kChannel)), (Children{{"a.jpg", 1}}));
  EXPECT_EQ(Ini(), before);
}

// A directory where the file should be is reported as not a regular file, and Add must leave it a
// directory.
TEST_F(GuardTest, NotARegularFileIsShownAndLeftAlone) {
  ASSERT_EQ(::mkdir(IniPath().c_str(), 0755), 0);
  Window window(dir_);
  EXPECT_FALSE(window.Catalogue().Writable());
  EXPECT_TRUE(window.Catalogue().Problem().contains("not a regular file")) << window.Catalogue().Problem().toStdString();
  window.Catalogue().Add();
  struct stat info {};
  ASSERT_EQ(::stat(IniPath().c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
}

// A read-only folder: a banner from the start, and no change shows that was
// not stored.
TEST_F(GuardTest, InAReadOnlyFolderNothingShowsThatWasNotStored) {
  // With the folder set to 0555 and the test run unprivileged, reading works but every save fails.
  const std::string before = Catalogue(1, {Entry(1, "/p/a.jpg", "a.jpg", 0)} ) ;
  WriteIni(before);
  test::WriteFile(dir_.File("config.txt"), test::ChannelList({"@mcast:101:News:239.1.1.5:5000:x:1:0#"}));
  test::WritePicture(dir_.File("n.jpg"));
  ::chmod(dir_.Path().c_str(), 0555);
  testsupport::ScopedUnprivileged nobody;
  ASSERT_TRUE(nobody.Ok());
  Window window(dir_);
  CClassView& catalogue = window.Catalogue();
  EXPECT_TRUE(catalogue.Banner().contains("read-only")) << catalogue.Banner().toStdString();
  EXPECT_TRUE(catalogue.findChild<QLabel*>("bannerLabel")->isVisible());

  AddFromMenu(window, AdType::kChannel, dir_.File("n.jpg"));
  // A failed Add shows no item, keeps the next number at 2 and sets a note.
  EXPECT_EQ(ChildrenOf(catalogue.TypeNode(AdType::kChannel)), (Children{{"a.jpg", 1}})) << "no item";
  EXPECT_EQ(catalogue.NextAdNumber(), 2);
  EXPECT_FALSE(catalogue.Note().isEmpty());

  ClickEntry(window, AdType::kChannel, 0);
  ASSERT_EQ(window.Editor().BoundEntry(), 1);
  QTreeWidgetItem* news = window.Channels().Root()->child(0);
  test::ClickCheckBox(window.Channels().Tree(), news);
  EXPECT_EQ(news->checkState(0), Qt::Unchecked) << "a tick that could not be saved is unticked again";
  EXPECT_FALSE(window.Channels().Note().isEmpty());

  // The typed character is taken out of the field again because it could not be stored.
  test::TypeText(Field(window, "text1Field"), "x");
  EXPECT_EQ(Field(window, "text1Field")->text(), "") << "the field shows what is stored";
  EXPECT_FALSE(window.Editor().Note().isEmpty());
  EXPECT_EQ(Ini(), before);
  ::seteuid(0);
  ::chmod(dir_.Path().c_str(), 0700);
}

// A hand edit (renumbering, a new [pic-7]) reaches the tree; the selection
// and the bound form follow the entry; the next Add does not overwrite [pic-7].
TEST_F(GuardTest, AHandEditReachesTheTreeAndTheBoundForm) {
  WriteIni(Catalogue(2, {Entry(1, "/p/red4.jpg", "red4.jpg", 0), Entry(2, "/p/blue.gif", "blue.gif", 0)}));
  test::WritePicture(dir_.File("n.jpg"));
  Window window(dir_);
  CClassView& catalogue = window.Catalogue();
  ClickEntry(window, AdType::kChannel, 0);
  ASSERT_EQ(window.Editor().BoundEntry(), 1);

  auto renumbered = Entry(2, "/p/red4.jpg", "red4.jpg", 0);
  renumbered[5] = "text1=by hand";
  // The hand edit swaps the two numbers and adds a [pic-7] entry of adv_type 1, the HangOut type.
  // total_pic is 7 although only three sections exist.
  ReplaceIni(Catalogue(7, {Entry(1, "/p/blue.gif", "blue.gif", 0), renumbered, Entry(7, "/p/h.jpg", "h.jpg", 1)}));
  // The new HangOut item shows that the reread has happened.
  ASSERT_TRUE(QTest::qWaitFor([&] { return catalogue.TypeNode(AdType::kHangOut)->childCount() == 1; }, kWaitMs));
  EXPECT_EQ(ChildrenOf(catalogue.TypeNode(AdType::kChannel)), (Children{{"blue.gif", 1}, {"red4.jpg", 2}}));
  EXPECT_EQ(CClassView::EntryNumberOf(catalogue.Tree()->currentItem()), 2) << "the selection follows red4.jpg";
  EXPECT_EQ(window.Editor().BoundEntry(), 2);
  EXPECT_EQ(Field(window, "text1Field")->text(), "by hand");

  test::TypeText(Field(window, "text2Field"), "z");
  // The keystroke writes to [pic-2], where red4.jpg is now.
  EXPECT_EQ(Config().GetAdText2(2), "z");
  EXPECT_EQ(Config().GetAdText2(1), "") << "not blue.gif";

  // With total_pic 7 the next Add is numbered 8, so the hand-written [pic-7] stays and total_pic
  // becomes 8.
  AddFromMenu(window, AdType::kChannel, dir_.File("n.jpg"));
  EXPECT_EQ(Config().GetAdPath(7), "/p/h.jpg");
  EXPECT_EQ(Config().GetAdPath(8), dir_.File("n.jpg"));
  EXPECT_EQ(Config().GetTotalPic(), 8);
}

// Before it writes, the window checks that [pic-N] still holds what it
// shows: a change made between two events is refused, said and read again.
TEST_F(GuardTest, AWriteToAnEntryThatMovedIsRefused) {
  // The window is bound to entry 1, red4.jpg, when the file is rewritten in place. Typing one
  // character is the write that runs the check. It finds blue.gif in [pic-1], writes nothing, says
  // so and rereads, then binds to red4.jpg at [pic-2].
  WriteIni(Catalogue(2, {Entry(1, "/p/red4.jpg", "red4.jpg", 0), Entry(2, "/p/blue.gif", "blue.gif", 0)}));
  Window window(dir_);
  ClickEntry(window, AdType::kChannel, 0);
  ASSERT_EQ(window.Editor().BoundEntry(), 1);
  // Written without letting the window hear of it first.
  const std::string renumbered =
      Catalogue(2, {Entry(1, "/p/blue.gif", "blue.gif", 0), Entry(2, "/p/red4.jpg", "red4.jpg", 0)});
  test::WriteFile(IniPath(), renumbered);
  test::TypeText(Field(window, "text1Field"), "x");
  EXPECT_EQ(Ini(), renumbered) << "blue.gif was not edited";
  EXPECT_TRUE(window.Editor().Note().contains("changed in the file")) << window.Editor().Note().toStdString();
  EXPECT_EQ(window.Editor().BoundEntry(), 2) << "read again: bound to red4.jpg where it is now";

  // Delete of an item whose section moved meanwhile.
  test::WriteFile(IniPath(), Catalogue(2, {Entry(1, "/p/red4.jpg", "red4.jpg", 0), Entry(2, "/p/blue.gif", "blue.gif", 0)}));
  const std::string swapped = Ini();
  QTreeWidgetItem* red = window.Catalogue().TypeNode(AdType::kChannel)->child(1);  // shown as 2
  test::RightClick(window.Catalogue().Tree(), red);
  // Remove acts on the right-clicked item. The check finds that its section no longer matches and
  // deletes nothing.
  test::ClickMenuItem(window.Catalogue().Menu().menu, window.Catalogue().Menu().remove);
  EXPECT_EQ(Ini(), swapped) << "blue.gif was not deleted";
  EXPECT_TRUE(window.Catalogue().Note().contains("changed in the file"));
}

// Two ads share a picture and a name; a colleague swaps their numbers by
// hand. The form stays on the ad it showed (all of its keys say which one),
// and the next keystroke lands there, not on the other ad.
TEST_F(GuardTest, ARenumberingOfTwoAdsWithOnePictureKeepsTheFormOnItsAd) {
  // The two entries share path, name and every key but text1, so text1 alone tells them apart once
  // they swap numbers.
  auto first = Entry(1, "/p/same.jpg", "same", 0);
  first[5] = "text1=A-first";
  auto second = Entry(2, "/p/same.jpg", "same", 0);
  second[5] = "text1=B-second";
  WriteIni(Catalogue(2, {first, second}));
  Window window(dir_);
  ClickEntry(window, AdType::kChannel, 0);
  ASSERT_EQ(window.Editor().BoundEntry(), 1);
  ASSERT_EQ(Field(window, "text1Field")->text(), "A-first");

  auto firstNow2 = first;
  firstNow2[0] = "[pic-2]";
  auto secondNow1 = second;
  secondNow1[0] = "[pic-1]";
  ReplaceIni(Catalogue(2, {secondNow1, firstNow2}));
  // The binding follows the ad whose keys all match, now [pic-2], and the note names that section.
  ASSERT_TRUE(QTest::qWaitFor([&] { return window.Editor().BoundEntry() == 2; }, kWaitMs));
  EXPECT_EQ(Field(window, "text1Field")->text(), "A-first");
  EXPECT_TRUE(window.Editor().Note().contains("[pic-2]")) << window.Editor().Note().toStdString();

  Field(window, "text1Field")->setFocus();
  // end(false) moves the cursor to the end without selecting, so "!" is appended instead of typed
  // over the text.
  Field(window, "text1Field")->end(false);
  test::TypeText(Field(window, "text1Field"), "!");
  EXPECT_EQ(Config().GetAdText1(2), "A-first!");
  EXPECT_EQ(Config().GetAdText1(1), "B-second") << "the other ad is untouched";
}

// A colleague changes text1 by hand while the operator types in it: the
// keystroke that comes before the window hears of it writes nothing, and
// the form, the field being typed in too, shows the file.
TEST_F(GuardTest, AHandEditOfTheFieldBeingTypedInIsNeverWrittenOver) {
  WriteIni(Catalogue(1, {Entry(1, "/p/a.jpg", "a", 0)}));
  Window window(dir_);
  ClickEntry(window, AdType::kChannel, 0);
  QLineEdit* text1 = Field(window, "text1Field");
  text1->setFocus();
  // Each keystroke stores at once, so "ab" is in the file before the hand edit.
  test::TypeText(text1, "ab");
  ASSERT_EQ(Config().GetAdText1(1), "ab");

  auto byHand = Entry(1, "/p/a.jpg", "a", 0);
  byHand[5] = "text1=colleague";
  const std::string handEdited = Catalogue(1, {byHand});
  // Written in place, so the window has not reread before the next keystroke.
  test::WriteFile(IniPath(), handEdited);  // before the window hears of it
  // This keystroke finds that text1 differs from what the form last read, so it writes nothing.
  // The field, though it has focus, is then set to the file's text.
  test::TypeText(text1, "c");
  EXPECT_EQ(Ini(), handEdited) << "the colleague's text1 stays";
  EXPECT_EQ(text1->text(), "colleague");
  EXPECT_TRUE(window.Editor().Note().contains("text1")) << window.Editor().Note().toStdString();

  // Heard of first: the form shows the file, the note names the key.
  byHand[6] = "text2=also by hand";
  // After a rename the window rereads by itself, and the wait ends once text2 shows the hand edit.
  ReplaceIni(Catalogue(1, {byHand}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return Field(window, "text2Field")->text() == "also by hand"; }, kWaitMs));
  EXPECT_TRUE(window.Editor().Note().contains("text2")) << window.Editor().Note().toStdString();
  // The field now holds "colleague", so "!" stores "colleague!", and text2 stays as the hand edit
  // left it.
  test::TypeText(text1, "!");
  EXPECT_EQ(Config().GetAdText1(1), "colleague!");
  EXPECT_EQ(Config().GetAdText2(1), "also by hand");
}

// A picture named in GBK, as copied from the boxes' workstations: editing
// its path stores the GBK bytes of what is shown, so the name still finds it.
TEST_F(GuardTest, AGbkPathKeepsGbkWhenItsFieldIsEdited) {
  // The last part of the path is raw GBK bytes, which the form shows decoded.
  const std::string gbkPath = dir_.File("\xD0\xC2\xCE\xC5\xC6\xB5\xB5\xC0.bmp");  // 新闻频道.bmp
  test::WritePicture(gbkPath);
  WriteIni(Catalogue(1, {Entry(1, gbkPath, "news", 0)}));
  Window window(dir_);
  ClickEntry(window, AdType::kChannel, 0);
  QLineEdit* path = Field(window, "pathField");
  ASSERT_TRUE(path->text().endsWith(QString::fromUtf8("新闻频道.bmp"))) << path->text().toStdString();
  path->setFocus();
  path->end(false);

  // Each step edits the shown path and checks the stored bytes. Backspace removes the trailing
  // "p", a single byte, and typing "p" brings back the original bytes exactly. key is used only
  // when typed is null.
  const struct {
    Qt::Key key;
    const char* typed;
    std::string stored;
  } steps[] = {
      {Qt::Key_Backspace, nullptr, gbkPath.substr(0, gbkPath.size() - 1)},
      {Qt::Key_unknown, "p", gbkPath},
  };
  for (const auto& step : steps) {
    if (step.typed != nullptr) {
      test::TypeText(path, QString::fromLatin1(step.typed));
    } else {
      QTest::keyClick(path, step.key);
    }
    EXPECT_EQ(Config().GetAdPath(1), step.stored);
  }
  EXPECT_TRUE(path->text().endsWith(QString::fromUtf8("新闻频道.bmp")));
  // The picture is still found under the edited path.
  EXPECT_FALSE(window.Editor().Info().contains("cannot")) << window.Editor().Info().toStdString();
  EXPECT_TRUE(window.Editor().Note().isEmpty()) << window.Editor().Note().toStdString();
}

// A name changed by hand keeps the form bound to entry 1, with no note of a removed entry. A later
// keystroke keeps the new name.
TEST_F(GuardTest, ARenameByHandKeepsTheBinding) {
  WriteIni(Catalogue(1, {Entry(1, "/p/a.jpg", "a", 0)}));
  Window window(dir_);
  ClickEntry(window, AdType::kChannel, 0);
  ReplaceIni(Catalogue(1, {Entry(1, "/p/a.jpg", "renamed", 0)}));
  QTreeWidgetItem* node = window.Catalogue().TypeNode(AdType::kChannel);
  ASSERT_TRUE(QTest::qWaitFor([&] { return node->childCount() == 1 && node->child(0)->text(0) == "renamed"; }, kWaitMs));
  EXPECT_EQ(window.Editor().BoundEntry(), 1);
  EXPECT_FALSE(window.Editor().Note().contains("removed")) << window.Editor().Note().toStdString();
  test::TypeText(Field(window, "text1Field"), "x");
  EXPECT_EQ(Config().GetAdText1(1), "x");
  EXPECT_EQ(Config().GetAdName(1), "renamed");
}

// An empty name is shown in the tree by its path, and a GBK name is shown decoded. A rename is
// stored as GBK bytes. A character GBK cannot hold is refused with a note, and the stored name
// stays.
TEST_F(GuardTest, AnEmptyNameStaysInTheTreeAndGbkNamesRoundTrip) {
  WriteIni(Catalogue(2, {Entry(1, "red4.jpg", "", 0), Entry(2, "/p/b.jpg", "\xD6\xD0\xCE\xC4.jpg", 0)}));
  Window window(dir_);
  CClassView& catalogue = window.Catalogue();
  EXPECT_EQ(ChildrenOf(catalogue.TypeNode(AdType::kChannel)), (Children{{"red4.jpg", 1}, {"中文.jpg", 2}}));
  QTreeWidgetItem* entry = catalogue.TypeNode(AdType::kChannel)->child(1);
  const auto rename = [&](const QString& text) {
    test::RightClick(catalogue.Tree(), entry);
    test::ClickMenuItem(catalogue.Menu().menu, catalogue.Menu().rename);
    // Deferred deletes are run so the previous rename's edit box is gone and findChild finds only
    // the new one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the last edit's box
    auto* box = catalogue.Tree()->findChild<QLineEdit*>();
    ASSERT_NE(box, nullptr);
    box->setText(text);
    QTest::keyClick(box, Qt::Key_Return);
  };
  rename(QString::fromUtf8("广告"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return Config().GetAdName(2) == "\xB9\xE3\xB8\xE6"; }, kWaitMs));
  EXPECT_EQ(entry->text(0), QString::fromUtf8("广告"));
  rename(QString::fromUtf8("\U0001F600"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return catalogue.Note().contains("GBK"); }, kWaitMs))
      << catalogue.Note().toStdString();
  EXPECT_EQ(Config().GetAdName(2), "\xB9\xE3\xB8\xE6") << "GBK cannot hold it: refused";
}

// At 255 entries, Add is disabled on the type's menu and the note names the limit. A picture path
// over 255 bytes is refused at Open with nothing written.
TEST_F(GuardTest, TheSendersLimitsHold) {
  std::vector<std::vector<std::string>> entries;
  for (int n = 1; n <= 255; ++n) entries.push_back(Entry(n, "/p/x.jpg", "x.jpg", 0));
  WriteIni(Catalogue(255, entries));
  Window window(dir_);
  test::RightClick(window.Catalogue().Tree(), window.Catalogue().TypeNode(AdType::kHangOut));
  EXPECT_FALSE(window.Catalogue().Menu().add->isEnabled()) << "255 ads";
  EXPECT_TRUE(window.Catalogue().Note().contains("255 ads")) << window.Catalogue().Note().toStdString();
  // Hidden so that the menu does not take the later clicks.
  window.Catalogue().Menu().menu->hide();

  // A path the sender would not send is refused at Open.
  WriteIni(Catalogue(1, {Entry(1, "/p/a.jpg", "a.jpg", 0)}));
  // Loads the one-entry file into the same window.
  window.Catalogue().RereadTree();
  std::string deep = dir_.Path();
  // Folders are added until the folder path alone is at least 260 characters, all ASCII, so the
  // picture path is past 255 bytes.
  while (deep.size() < 260) {
    deep += "/folder-with-a-long-name";
    ASSERT_EQ(::mkdir(deep.c_str(), 0755), 0);
  }
  test::WritePicture(deep + "/p.jpg");
  ClickEntry(window, AdType::kChannel, 0);
  const std::string before = Ini();
  test::PickFileInNextDialog(QString::fromStdString(deep + "/p.jpg"));
  QTest::mouseClick(window.Editor().findChild<QPushButton*>("openButton"), Qt::LeftButton);
  EXPECT_EQ(Ini(), before);
  EXPECT_TRUE(window.Editor().Note().contains("255 bytes")) << window.Editor().Note().toStdString();
}

TEST_F(GuardTest, APictureIsCheckedWhenChosen) {
  // Its pixels alone are 600 × 440 × 3 = 792,000 bytes. 255 sections making 783,360 bytes means a
  // section is 3,072 bytes, so even the pixels need 258 sections, over the limit.
  QImage big(600, 440, QImage::Format_RGB888);
  big.fill(Qt::red);
  ASSERT_TRUE(big.save(QString::fromStdString(dir_.File("big.bmp"))));
  test::WritePicture(dir_.File("small.jpg"));
  // A JPEG written under a .jpg name and renamed to .gif, so its contents and its name disagree.
  test::WritePicture(dir_.File("jpeg.gif.jpg"));
  ASSERT_EQ(std::rename(dir_.File("jpeg.gif.jpg").c_str(), dir_.File("jpeg.gif").c_str()), 0);
  WriteIni(Catalogue(4, {Entry(1, dir_.File("small.jpg"), "small", 0), Entry(2, dir_.File("gone.jpg"), "gone", 0),
                         Entry(3, dir_.File("jpeg.gif"), "jpeg", 0), Entry(4, dir_.File("big.bmp"), "big", 0)}));
  // A file's size in the grouped-thousands form the info line uses.
  const auto bytesOf = [&](const char* name) {
    return QString::fromStdString(text::GroupedThousands(test::ReadFile(dir_.File(name)).size()));
  };
  Window window(dir_);
  struct Row {
    int row;
    QString info;
    const char* note;  // empty: none
  };
  // The rows are positions under Channel Adv, in entry order. A missing file leaves the info
  // empty. The others show size, dimensions and sections, with a note for a type mismatch or the
  // size limit.
  const Row rows[] = {
      {0, bytesOf("small.jpg") + " bytes, 32 x 24, 1 section", ""},
      {1, "", "cannot be read"},
      {2, bytesOf("jpeg.gif") + " bytes, 32 x 24, 1 section", "is a JPEG picture, but its name makes it GIF"},
      {3, bytesOf("big.bmp") + " bytes, 600 x 440, 258 sections", "larger than 255 sections (783,360 bytes)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.row);
    ClickEntry(window, AdType::kChannel, row.row);
    EXPECT_EQ(window.Editor().Info(), row.info);
    if (*row.note == '\0') {
      EXPECT_TRUE(window.Editor().Note().isEmpty()) << window.Editor().Note().toStdString();
    } else {
      EXPECT_TRUE(window.Editor().Note().contains(row.note)) << window.Editor().Note().toStdString();
    }
  }
  // The note wraps inside the form: it never widens it.
  EXPECT_TRUE(window.Editor().findChild<QLabel*>("noteLabel")->wordWrap());
  EXPECT_LE(window.Editor().minimumSizeHint().width(), 700);
}

// Loading an empty or a missing channel file keeps the channels and the file line shown. The
// reason appears in a message box or, if none is shown, in the pane's note.
TEST_F(GuardTest, AFailedChannelLoadKeepsTheChannelsAndSaysWhy) {
  test::WriteFile(dir_.File("config.txt"), test::ChannelList({"@mcast:101:News:239.1.1.5:5000:x:1:0#"}));
  test::WriteFile(dir_.File("empty.txt"), "");
  Window window(dir_);
  CFileView& channels = window.Channels();
  EXPECT_EQ(channels.FileLine().toStdString(), "File: " + dir_.File("config.txt"));
  for (const std::string& name : {std::string("empty.txt"), std::string("missing.txt")}) {
    SCOPED_TRACE(name);
    const auto messages = test::MessagesDuring([&] { channels.LoadChannelPane(QString::fromStdString(dir_.File(name))); });
    const QString said = messages.empty() ? channels.Note() : messages.front();
    EXPECT_TRUE(said.contains("The channels shown stay")) << said.toStdString();
    EXPECT_EQ(ChildrenOf(channels.Root()), (Children{{"News", 0}}));
    EXPECT_EQ(channels.FileLine().toStdString(), "File: " + dir_.File("config.txt"));
  }
}

// The channel list shown follows its file: Tidewell saves by renaming a new
// file over the old one.
TEST_F(GuardTest, TheChannelListFollowsItsFile) {
  test::WriteFile(dir_.File("config.txt"), test::ChannelList({"@mcast:101:News:239.1.1.5:5000:x:1:0#"}));
  Window window(dir_);
  CFileView& channels = window.Channels();
  ASSERT_EQ(ChildrenOf(channels.Root()), (Children{{"News", 0}}));
  test::WriteFile(dir_.File("tidewell.tmp"),
                  test::ChannelList({"@mcast:101:News:239.1.1.5:5000:x:1:0#", "@mcast:205:Sport:239.1.1.6:5000:y#"}));
  // The rename puts a different file with two records at config.txt, and the pane follows the path
  // to it.
  ASSERT_EQ(std::rename(dir_.File("tidewell.tmp").c_str(), dir_.File("config.txt").c_str()), 0);
  EXPECT_TRUE(QTest::qWaitFor([&] { return channels.Root()->childCount() == 2; }, kWaitMs));
  EXPECT_EQ(ChildrenOf(channels.Root()), (Children{{"News", 0}, {"Sport", 1}}));
}

}  // namespace
}  // namespace plakor::ui
