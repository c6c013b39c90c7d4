// The ad editor form: what typing, picking and opening store in the file.
#include <gtest/gtest.h>

#include <filesystem>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

#include "tests/plakor/ui/catalogue/UiTestSupport.h"
#include "plakor/ui/catalogue/CClassView.h"
#include "plakor/ui/channels/CFileView.h"
#include "plakor/ui/editor/CPlakorView.h"
#include "plakor/ui/editor/FieldNumber.h"

namespace plakor::ui {
namespace {

using test::IniText;
using test::Window;
using testsupport::TempDir;

// Entries 1 (Channel Adv), 2 (PowerOn Adv) and 3 (Channel Adv) with every
// key a click settles, so binding writes nothing.
std::string Fixture(const std::string& version) {
  // With an empty version the [system] section gets no ad_version key, which the wrap test uses
  // for its missing-version row.
  std::vector<std::string> lines = {"[system]", "total_pic=3"};
  if (!version.empty()) lines.push_back("ad_version=" + version);
  // The adv_type code for each entry: 0 for Channel Adv and 2 for PowerOn Adv.
  const int types[] = {0, 2, 0};
  for (int n = 1; n <= 3; ++n) {
    const std::string name = "p" + std::to_string(n) + ".jpg";
    // pic_type=0 goes with the .jpg paths, so binding these entries has nothing to settle and
    // writes nothing.
    lines.insert(lines.end(), {"[pic-" + std::to_string(n) + "]", "path=/ads/" + name, "name=" + name,
                               "adv_type=" + std::to_string(types[n - 1]), "pic_type=0", "text1=", "text2=",
                               "pos_x=0", "pos_y=0", "duration=0"});
  }
  return IniText(lines);
}

class EditorTest : public ::testing::Test {
 protected:
  // Writes the fixture, at ad_version 5 unless told otherwise, and builds a new window over it.
  // Calling it again starts over on a fresh file.
  void Open(const std::string& version = "5") {
    test::WriteFile(dir_.File("adv_config.ini"), Fixture(version));
    window_ = std::make_unique<Window>(dir_);
  }
  AdConfigFile Config() const { return test::ConfigIn(dir_); }
  std::string Ini() const { return test::ReadFile(dir_.File("adv_config.ini")); }
  // Clicks the item numbered n under the Channel Adv and PowerOn Adv nodes only, then asserts the
  // form is bound to it. An entry of any other type fails the assertion.
  void Bind(int n) {
    CClassView& catalogue = window_->Catalogue();
    for (AdType type : {AdType::kChannel, AdType::kPowerOn}) {
      QTreeWidgetItem* node = catalogue.TypeNode(type);
      for (int i = 0; i < node->childCount(); ++i) {
        if (CClassView::EntryNumberOf(node->child(i)) == n) test::LeftClick(catalogue.Tree(), node->child(i));
      }
    }
    ASSERT_EQ(window_->Editor().BoundEntry(), n);
  }
  // Fields are found by their object names on the editor form.
  QLineEdit* Field(const char* name) const { return window_->Editor().findChild<QLineEdit*>(name); }
  // Empties the field with Select All and Delete, then types key by key. Every step goes through
  // the handlers an operator's keystrokes would reach.
  void Type(const char* field, const QString& text) {
    Field(field)->selectAll();
    QTest::keyClick(Field(field), Qt::Key_Delete);
    test::TypeText(Field(field), text);
  }

  TempDir dir_{"ui-editor"};
  std::unique_ptr<Window> window_;
};

// ReadFieldNumber skips leading spaces, takes one optional minus sign and reads digits up to the
// first other character, so "7x9" gives 7. It gives 0 for a plus sign, a second minus, a lone
// minus, no digits, or a value past the int range. Both int limits are read exactly. The streamed
// length only helps tell failing rows apart.
TEST(FieldNumberTest, ReadsAsTheEditorStoresNumbers) {
  const std::pair<const char16_t*, int> rows[] = {
      {u"12", 12}, {u"  -5", -5}, {u"abc", 0}, {u"", 0}, {u"7x9", 7}, {u"+5", 0}, {u"--5", 0},
      {u"2147483647", 2147483647}, {u"-2147483648", -2147483647 - 1}, {u"2147483648", 0},
      {u"99999999999999999999", 0}, {u"-", 0},
  };
  for (const auto& [text, value] : rows) EXPECT_EQ(ReadFieldNumber(text), value) << std::u16string(text).size();
}

TEST_F(EditorTest, WithNoEntryBoundTypingWritesNothing) {
  Open();
  const std::string before = Ini();
  Type("posXField", "12");
  Type("text1Field", "hello");
  // Emitting activated directly stands for an operator picking the third item, without opening the
  // list.
  window_->Editor().findChild<QComboBox*>("stbTypeList")->activated(2);
  EXPECT_EQ(Ini(), before);
}

// With entry 3 bound, each keystroke is stored at once. text2 is stored as GBK bytes and the path
// as typed. The .bmp path also settles pic_type to 2, while entry 1 keeps its path.
TEST_F(EditorTest, TextsAndPathAreStoredAsTyped) {
  Open();
  Bind(3);
  EXPECT_EQ(Config().GetAdVersion(), 5) << "binding a settled entry writes nothing";
  Type("text2Field", QString::fromUtf8("欢迎"));
  EXPECT_EQ(Config().GetAdText2(3), "\xBB\xB6\xD3\xAD");
  Type("pathField", "/ads/new.bmp");
  EXPECT_EQ(Config().GetAdPath(3), "/ads/new.bmp");
  EXPECT_EQ(Config().Ini().GetInt("pic-3", "pic_type"), 2);
  EXPECT_EQ(Config().GetAdPath(1), "/ads/p1.jpg") << "only the bound entry changes";
}

// A number field stores nothing while it is typed in: its value is stored
// when the field is left or Enter is pressed, or refused there with a note
// and the stored value shown again.
TEST_F(EditorTest, NumberFieldsStoreTheirValueWhenLeftOrEntered) {
  Open();
  Bind(3);
  // Activating the window and waiting for it lets focus really move, so Tab leaves a field and the
  // store on leaving runs.
  window_->Main().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window_->Main()));
  enum class Finish { kEnter, kTabAway };
  struct Row {
    const char* field;
    const char* typed;
    Finish finish;
    const char* key;
    int stored;      // what the file holds afterwards
    bool written;    // a store, with its version step
    const char* note;  // part of the refusal's note; "" when none
  };
  // The rows run in order on one entry, and each starts from what the last one left. The second
  // 3600 writes nothing because the file already holds it, and the refused 70000 keeps the 12
  // stored just before. Positions above 65535, durations past the int range, a sign, letters and
  // an empty field are all refused. Leading zeros are dropped, so 0042 is stored and shown as 42.
  const Row rows[] = {
      {"posXField", "65536", Finish::kEnter, "pos_x", 0, false, "at most 65535"},
      {"posXField", "6553", Finish::kEnter, "pos_x", 6553, true, ""},
      {"posXField", "12", Finish::kTabAway, "pos_x", 12, true, ""},
      {"posXField", "70000", Finish::kTabAway, "pos_x", 12, false, "at most 65535"},
      {"posYField", "abc", Finish::kEnter, "pos_y", 0, false, "digits only"},
      {"posYField", "-5", Finish::kEnter, "pos_y", 0, false, "digits only"},
      {"posYField", "", Finish::kEnter, "pos_y", 0, false, "type a number"},
      {"posYField", "480", Finish::kTabAway, "pos_y", 480, true, ""},
      {"durationField", "99999999999", Finish::kEnter, "duration", 0, false, "at most 2147483647"},
      {"durationField", "3600", Finish::kEnter, "duration", 3600, true, ""},
      {"durationField", "3600", Finish::kEnter, "duration", 3600, false, ""},  // as the file holds it
      {"durationField", "0042", Finish::kTabAway, "duration", 42, true, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.field) + " \"" + row.typed + "\"");
    QLineEdit* field = Field(row.field);
    field->setFocus();
    ASSERT_TRUE(field->hasFocus());
    const std::string before = Ini();
    // Read before typing, so that a refused row can be checked to step nothing.
    const int version = Config().GetAdVersion();
    Type(row.field, row.typed);
    EXPECT_EQ(Ini(), before) << "nothing is stored while typing";
    if (row.finish == Finish::kEnter) {
      QTest::keyClick(field, Qt::Key_Return);
    } else {
      QTest::keyClick(field, Qt::Key_Tab);
      // If Tab did not take focus away, the store on leaving would never run, so the row stops
      // here.
      ASSERT_FALSE(field->hasFocus());
    }
    EXPECT_EQ(Config().Ini().GetInt("pic-3", row.key), row.stored);
    EXPECT_EQ(Config().GetAdVersion(), version + (row.written ? 1 : 0));
    // After a refusal the field is reset to the stored value rather than left with the rejected
    // text.
    EXPECT_EQ(field->text(), QString::number(row.stored)) << "the field shows what is stored";
    const QString note = window_->Editor().Note();
    if (*row.note == '\0') {
      EXPECT_TRUE(note.isEmpty()) << note.toStdString();
    } else {
      EXPECT_TRUE(note.contains(QLatin1String(row.note)) && note.contains(QLatin1String("not saved")))
          << note.toStdString();
    }
  }
  // Passing through a field without typing in it writes nothing.
  const std::string before = Ini();
  // Tab from posX lands in posY, and Enter there finishes a field no one typed in. Neither of them
  // writes.
  Field("posXField")->setFocus();
  QTest::keyClick(Field("posXField"), Qt::Key_Tab);
  QTest::keyClick(Field("posYField"), Qt::Key_Return);
  EXPECT_EQ(Ini(), before);
}

// Clicking another ad leaves the field: its number goes to the ad it was
// typed for, before the form shows the next one.
TEST_F(EditorTest, ANumberTypedThenAnotherAdClickedGoesToTheFirstAd) {
  Open();
  Bind(1);
  window_->Main().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window_->Main()));
  // Focus must be in posX before typing, so that the later click on another ad is what takes focus
  // away.
  Field("posXField")->setFocus();
  Type("posXField", "300");
  // Binding entry 3 takes focus from posX, which stores 300 into entry 1 while it is still bound.
  // Entry 3's form then shows its own 0.
  Bind(3);
  EXPECT_EQ(Config().GetPosX(1), 300);
  EXPECT_EQ(Config().GetPosX(3), 0);
  EXPECT_EQ(Field("posXField")->text(), "0");
}

TEST_F(EditorTest, VersionWrapsAndAMissingVersionStartsAtOne) {
  // Each row gives a starting ad_version and the versions expected after two stores. From 31 the
  // next store gives 0, so versions run from 0 to 31. With no key at all, the first store gives 1.
  const std::pair<std::string, std::vector<int>> rows[] = {{"31", {0, 1}}, {"", {1, 2}}};
  for (const auto& [start, expected] : rows) {
    SCOPED_TRACE(start);
    Open(start);
    Bind(1);
    for (int version : expected) {
      // Appending "1" changes the duration each time (0 to 1, then 1 to 11), so each Enter is a
      // real store and steps the version.
      QTest::keyClicks(Field("durationField"), "1");
      QTest::keyClick(Field("durationField"), Qt::Key_Return);
      EXPECT_EQ(Config().GetAdVersion(), version);
    }
  }
}

// Entry 2 is the PowerOn Adv entry. The pick is stored as its index, so End stores 2 and steps the
// version from 5 to 6.
TEST_F(EditorTest, StbTypePickStoresTheIndex) {
  Open();
  Bind(2);
  auto* list = window_->Editor().findChild<QComboBox*>("stbTypeList");
  ASSERT_EQ(list->count(), 3);
  EXPECT_EQ(list->itemText(0), "HD STB");
  EXPECT_EQ(list->itemText(1), "SD STB");
  EXPECT_EQ(list->itemText(2), "Both");
  list->setFocus();
  QTest::keyClick(list, Qt::Key_End);  // the operator's pick of the last item
  EXPECT_EQ(Config().GetStbType(2), 2);
  EXPECT_EQ(Config().GetAdVersion(), 6);
}

// A character GBK cannot encode, or a pasted line break, is refused: the file keeps its bytes and
// a note says why. Texts hold at most 255 stored bytes. With 254 in the field, "b" reaches the
// limit and is stored, and "c" would pass it, so it is refused with a note. A good text typed
// afterwards clears the note.
TEST_F(EditorTest, TextsGbkCannotHoldOrLineBreaksAreRefusedWithANote) {
  Open();
  Bind(1);
  const std::string before = Ini();
  test::TypeText(Field("text1Field"), QString::fromUtf8("😀"));
  EXPECT_EQ(Ini(), before);
  EXPECT_TRUE(window_->Editor().Note().contains("GBK")) << window_->Editor().Note().toStdString();
  EXPECT_TRUE(window_->Editor().findChild<QLabel*>("noteLabel")->isVisible());

  QGuiApplication::clipboard()->setText("one\ntwo");
  Field("text2Field")->setFocus();
  QTest::keyClick(Field("text2Field"), Qt::Key_V, Qt::ControlModifier);
  ASSERT_TRUE(Field("text2Field")->text().contains('\n'));
  EXPECT_EQ(Ini(), before);
  EXPECT_TRUE(window_->Editor().Note().contains("line break"));
  Field("text1Field")->setText(QString(254, QLatin1Char('a')));
  test::TypeText(Field("text1Field"), "bc");
  EXPECT_EQ(Config().GetAdText1(1), std::string(254, 'a') + "b") << "at most 255 bytes are stored";
  EXPECT_FALSE(window_->Editor().Note().isEmpty());

  Type("text1Field", QString::fromUtf8("中文"));
  // The two characters take four bytes in GBK, well inside the limit.
  EXPECT_EQ(Config().GetAdText1(1), "\xD6\xD0\xCE\xC4");
  EXPECT_TRUE(window_->Editor().Note().isEmpty());
}

// For a Channel Adv entry and then a PowerOn Adv entry, Open sets the path, the name to the file
// name alone, and pic_type 1 for the .gif. The version is expected to rise by two, the field to
// show the path, and pictureShown to fire once with it.
TEST_F(EditorTest, OpenGivesTheBoundEntryTheNewPictureInOneSave) {
  Open();
  test::WritePicture(dir_.File("b.gif"));
  const QString picture = QString::fromStdString(dir_.File("b.gif"));
  for (int n : {1, 2}) {  // a Channel Adv and a PowerOn Adv entry
    SCOPED_TRACE(n);
    Bind(n);
    const int version = Config().GetAdVersion();
    QSignalSpy shown(&window_->Editor(), &CPlakorView::pictureShown);
    // The answer is set before the click because the click opens the dialog at once.
    test::PickFileInNextDialog(picture);
    QTest::mouseClick(window_->Editor().findChild<QPushButton*>("openButton"), Qt::LeftButton);
    AdConfigFile config = Config();
    EXPECT_EQ(config.GetAdPath(n), dir_.File("b.gif"));
    EXPECT_EQ(config.Ini().GetInt("pic-" + std::to_string(n), "pic_type"), 1);
    EXPECT_EQ(config.GetAdName(n), "b.gif");
    EXPECT_EQ(config.GetAdVersion(), version + 2);
    EXPECT_EQ(Field("pathField")->text(), picture);
    ASSERT_EQ(shown.count(), 1);
    EXPECT_EQ(shown.front().front().toString(), picture);
  }
  // Child 0 of each type node is the entry just changed: entry 1 under Channel Adv and entry 2
  // under PowerOn Adv.
  EXPECT_EQ(window_->Catalogue().TypeNode(AdType::kChannel)->child(0)->text(0), "b.gif");
  EXPECT_EQ(window_->Catalogue().TypeNode(AdType::kPowerOn)->child(0)->text(0), "b.gif");
}

// A picture whose file name is GBK bytes (copied from a box workstation) is
// listed by the Open dialog under its decoded name, picked by a click or by
// typing that name, and stored as the bytes the file really has.
TEST_F(EditorTest, OpenListsAndOpensAPictureNamedInGbk) {
  Open();
  const std::string gbkName = "\xD0\xC2\xCE\xC5\xC6\xB5\xB5\xC0.bmp";  // 新闻频道.bmp
  const QString shownName = QString::fromUtf8("新闻频道.bmp");
  std::filesystem::create_directory(dir_.File("pics"));
  test::WritePicture(dir_.File("pics/made.bmp"));
  // The picture is written under a plain name and then renamed, so the name on disk is the raw GBK
  // bytes.
  std::filesystem::rename(dir_.File("pics/made.bmp"), dir_.File("pics/" + gbkName));
  test::WritePicture(dir_.File("pics/other.jpg"));
  const std::string stored = dir_.File("pics/" + gbkName);

  struct Row {
    int entry;
    bool byClick;  // else the path is typed, first a wrong one
  };
  // Row 1 finds the file by entering the folder and clicking it. Row 2 runs in the same window, so
  // the dialog opens in pics, where row 1 left it. It then goes up, tries a name that is not there
  // and types the relative path.
  for (const Row row : {Row{1, true}, Row{2, false}}) {
    SCOPED_TRACE(row.entry);
    Bind(row.entry);
    QStringList listed;
    QString refusal;
    // The callback runs once the Open dialog shows, which happens inside the click on the form's
    // open button below. What it collects is checked after that click returns.
    test::AnswerNextModal([&](QWidget* modal) {
      auto* fileTypes = modal->findChild<QComboBox*>("fileTypeList");
      auto* files = modal->findChild<QListWidget*>("fileList");
      auto* name = modal->findChild<QLineEdit*>("fileNameEdit");
      auto* folder = modal->findChild<QLabel*>("folderLabel");
      auto* open = modal->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Open);
      ASSERT_TRUE(fileTypes && files && name && folder && open);
      const auto retype = [name](const QString& text) {
        name->selectAll();
        QTest::keyClick(name, Qt::Key_Delete);
        test::TypeText(name, text);
      };
      // End selects the last file type, BMP, so other.jpg is not listed.
      QTest::keyClick(fileTypes, Qt::Key_End);  // BMP(*.bmp)
      if (row.byClick) {
        EXPECT_EQ(folder->text(), QString::fromStdString(dir_.Path())) << "first the data folder";
        retype("pics");
        // With a folder name typed, Open enters the folder instead of choosing a file.
        QTest::mouseClick(open, Qt::LeftButton);  // a folder's name enters it
        for (int i = 0; i < files->count(); ++i) listed << files->item(i)->text();
        const auto found = files->findItems(shownName, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, files->visualItemRect(found.front()).center());
        EXPECT_EQ(name->text(), shownName);
      } else {
        EXPECT_EQ(folder->text(), QString::fromStdString(dir_.File("pics"))) << "where it was left";
        for (int i = 0; i < files->count(); ++i) listed << files->item(i)->text();
        QTest::mouseClick(modal->findChild<QPushButton*>("upButton"), Qt::LeftButton);
        EXPECT_EQ(folder->text(), QString::fromStdString(dir_.Path()));
        retype(QString::fromUtf8("pics/新闻.bmp"));
        QTest::mouseClick(open, Qt::LeftButton);
        // A name that is not found keeps the dialog open and puts the reason in the dialog's own
        // note label.
        ASSERT_TRUE(modal->isVisible()) << "a name that is not there is not opened";
        refusal = modal->findChild<QLabel*>("noteLabel")->text();
        retype("pics/" + shownName);
      }
      // In both branches this last Open chooses the file and closes the dialog.
      QTest::mouseClick(open, Qt::LeftButton);
    });
    QTest::mouseClick(window_->Editor().findChild<QPushButton*>("openButton"), Qt::LeftButton);
    EXPECT_EQ(listed, QStringList{shownName}) << "only the BMP pictures, by their shown names";
    if (!row.byClick) {
      EXPECT_TRUE(refusal.contains("file not found")) << refusal.toStdString();
    }
    AdConfigFile config = Config();
    // The stored path and name are the file's own GBK bytes, while the form shows the decoded
    // name. pic_type 2 follows the .bmp ending, and the info line shows the picture itself was
    // read.
    EXPECT_EQ(config.GetAdPath(row.entry), stored) << "the file's own bytes";
    EXPECT_EQ(config.GetAdName(row.entry), gbkName);
    EXPECT_EQ(config.Ini().GetInt("pic-" + std::to_string(row.entry), "pic_type"), 2);
    EXPECT_EQ(Field("pathField")->text(), QString::fromStdString(dir_.File("pics")) + "/" + shownName);
    EXPECT_TRUE(window_->Editor().Note().isEmpty()) << window_->Editor().Note().toStdString();
    EXPECT_TRUE(window_->Editor().Info().contains("32 x 24"))
        << "the picture was read: " << window_->Editor().Info().toStdString();
  }
}

// With no entry bound nothing can be typed or opened, and the form says so.
TEST_F(EditorTest, WithNothingBoundTheFormIsDisabledAndSaysSo) {
  Open();
  CPlakorView& editor = window_->Editor();
  for (const char* name : {"pathField", "posXField", "posYField", "durationField", "text1Field", "text2Field"}) {
    EXPECT_FALSE(Field(name)->isEnabled()) << name;
  }
  EXPECT_FALSE(editor.findChild<QPushButton*>("openButton")->isEnabled());
  EXPECT_FALSE(editor.findChild<QComboBox*>("stbTypeList")->isEnabled());
  EXPECT_EQ(editor.Info(), "No ad is selected.");
  // The channel rows are disabled too while nothing is bound.
  for (int i = 0; i < window_->Channels().Root()->childCount(); ++i) {
    EXPECT_FALSE(window_->Channels().Root()->child(i)->flags() & Qt::ItemIsEnabled);
  }
  Bind(1);
  EXPECT_TRUE(Field("posXField")->isEnabled());
  EXPECT_TRUE(editor.findChild<QPushButton*>("openButton")->isEnabled());
}

// At each of three window sizes, the picture area sits at the form's top-left at full width. The
// open button sits 10 pixels below it, and the STB list ends 10 pixels above the form's bottom.
// QRect::bottom is one less than top plus height, hence the + 1. The picture's height changes with
// every size.
TEST_F(EditorTest, ResizeKeepsTheBlockAtTheBottomAndThePictureFullWidth) {
  Open();
  CPlakorView& editor = window_->Editor();
  auto* picture = editor.findChild<QWidget*>("pictureArea");
  auto* open = editor.findChild<QWidget*>("openButton");
  auto* stbList = editor.findChild<QWidget*>("stbTypeList");
  int lastHeight = 0;
  for (const QSize size : {QSize(1000, 640), QSize(1000, 900), QSize(700, 500)}) {
    window_->Main().resize(size);
    // Processing events lets the layout apply the new size before any geometry is read.
    QApplication::processEvents();
    SCOPED_TRACE(editor.height());
    EXPECT_EQ(picture->geometry().topLeft(), QPoint(0, 0));
    EXPECT_EQ(picture->width(), editor.width());
    EXPECT_EQ(picture->geometry().bottom() + 1 + 10, open->geometry().top());
    EXPECT_EQ(stbList->geometry().bottom() + 1 + 10, editor.height());
    EXPECT_NE(picture->height(), lastHeight);
    lastHeight = picture->height();
  }
}

}  // namespace
}  // namespace plakor::ui
