// The catalogue pane driven as an operator does: what the tree shows and
// what the file holds afterwards.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTreeWidget>

#include "tests/plakor/ui/catalogue/UiTestSupport.h"
#include "plakor/ui/catalogue/CClassView.h"
#include "plakor/ui/channels/CFileView.h"
#include "plakor/ui/editor/CPlakorView.h"

namespace plakor::ui {
namespace {

using test::ChildrenOf;
using test::IniText;
using test::Window;
using testsupport::TempDir;
using test::Children;

// Entry section lines: path, name, adv_type, and the keys a click settles.
std::vector<std::string> Entry(int n, const std::string& path, const std::string& name, int adType) {
  // Each section carries path, name, adv_type, pic_type, the text and position keys and duration,
  // but no program_no or stb_type. pic_type is derived from the path through PictureTypeOf and
  // CodeOf, the same mapping the code under test uses, so the sections the tests build agree with
  // themselves.
  return {"[pic-" + std::to_string(n) + "]", "path=" + path, "name=" + name,
          "adv_type=" + std::to_string(adType), "pic_type=" + std::to_string(CodeOf(PictureTypeOf(path))),
          "text1=", "text2=", "pos_x=0", "pos_y=0", "duration=0"};
}

// total is passed apart from the sections so a test can make total_pic disagree with them, for
// example total 3 over only two sections. A caller may replace the ad_version line with any whole
// line.
std::string Catalogue(int total, const std::vector<std::vector<std::string>>& entries,
                      const std::string& version = "ad_version=5") {
  // The [system] section comes first, then each entry's lines in the order given, all joined by
  // IniText.
  std::vector<std::string> lines = {"[system]", "total_pic=" + std::to_string(total), version};
  for (const auto& entry : entries) lines.insert(lines.end(), entry.begin(), entry.end());
  return IniText(lines);
}

// Each test gets its own TempDir, and every Window built from dir_ loads the adv_config.ini inside
// it.
class CatalogueTest : public ::testing::Test {
 protected:
  // WriteIni replaces the whole file. Ini and Config read it again on every call, so each check
  // sees what is on disk at that moment.
  void WriteIni(std::string_view text) { test::WriteFile(dir_.File("adv_config.ini"), text); }
  std::string Ini() const { return test::ReadFile(dir_.File("adv_config.ini")); }
  AdConfigFile Config() const { return test::ConfigIn(dir_); }

  TempDir dir_{"ui-catalogue"};
};

// The next number is one above the larger of total_pic and the highest section present, even when
// that section was skipped. In the "section beyond total_pic" row, total_pic=1 but [pic-2] exists,
// so the next number is 3, not 2. In the "huge total_pic" row it is 2000000001, and with no file
// it is 1.
TEST_F(CatalogueTest, LoadSkipsGapsAndNeverReusesASection) {
  struct Row {
    const char* what;
    std::string ini;
    Children channelAdv;
    int next;
  };
  // A section with only a path and no adv_type, which the tree leaves out while its number stays
  // taken.
  auto noType = [](int n) { return std::vector<std::string>{"[pic-" + std::to_string(n) + "]", "path=/p/x.jpg"}; };
  const Row rows[] = {
      {"gap in the middle", Catalogue(3, {Entry(1, "/p/a.jpg", "a.jpg", 0), noType(2), Entry(3, "/p/c.jpg", "c.jpg", 0)}),
       {{"a.jpg", 1}, {"c.jpg", 3}}, 4},
      {"last entry skipped", Catalogue(3, {Entry(1, "/p/a.jpg", "a.jpg", 0), Entry(2, "/p/b.jpg", "b.jpg", 0), noType(3)}),
       {{"a.jpg", 1}, {"b.jpg", 2}}, 4},
      {"missing section 2", Catalogue(2, {Entry(1, "/p/a.jpg", "a.jpg", 0)}), {{"a.jpg", 1}}, 3},
      {"section beyond total_pic", Catalogue(1, {Entry(1, "/p/a.jpg", "a.jpg", 0), Entry(2, "/p/b.jpg", "b.jpg", 0)}),
       {{"a.jpg", 1}}, 3},
      {"adv_type out of range", Catalogue(1, {Entry(1, "/p/a.jpg", "a.jpg", 9)}), {}, 2},
      {"huge total_pic", Catalogue(2000000000, {Entry(1, "/p/a.jpg", "a.jpg", 0)}), {{"a.jpg", 1}}, 2000000001},
      {"no file at all", "", {}, 1},
  };
  // Every row writes or removes the file before building a fresh Window, so nothing carries over
  // from the previous row.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // An empty ini stands for the "no file at all" row, so the file is deleted rather than written
    // empty.
    if (row.ini.empty()) {
      std::remove(dir_.File("adv_config.ini").c_str());
    } else {
      WriteIni(row.ini);
    }
    Window window(dir_);
    EXPECT_EQ(ChildrenOf(window.Catalogue().TypeNode(AdType::kChannel)), row.channelAdv);
    EXPECT_EQ(window.Catalogue().NextAdNumber(), row.next);
    // The no-file row has no bytes to compare; every other row expects its file byte for byte as
    // written.
    if (!row.ini.empty()) {
      EXPECT_EQ(Ini(), row.ini) << "nothing differed, so nothing is written";
    }
  }
}

// The type nodes are not in adv_type order. Entry 3 has adv_type 0 and lands under the third node,
// "Channel Adv", and entry 5 has adv_type 1 and lands under the fifth, "Hang out Adv".
TEST_F(CatalogueTest, TreeShowsTheTypeNodesInOrderAndEntriesUnderTheirType) {
  WriteIni(Catalogue(5, {Entry(1, "/p/a.jpg", "a.jpg", 2), Entry(2, "/p/b.jpg", "b.jpg", 3),
                         Entry(3, "/p/c.jpg", "c.jpg", 0), Entry(4, "/p/d.gif", "d.gif", 4),
                         Entry(5, "/p/e.bmp", "e.bmp", 1)}));
  Window window(dir_);
  QTreeWidgetItem* root = window.Catalogue().Root();
  EXPECT_EQ(root->text(0), "Advertise Type");
  ASSERT_EQ(root->childCount(), 5);
  const char* const order[] = {"PowerOn Adv", "Default Chn Adv", "Channel Adv", "OSD Adv", "Hang out Adv"};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(root->child(i)->text(0), order[i]);
    // Each node holds exactly one child, numbered i+1. Its name is letter i of "abcde" plus .gif
    // at index 3, .bmp at index 4, and .jpg otherwise.
    EXPECT_EQ(ChildrenOf(root->child(i)), (Children{{std::string(1, "abcde"[i]) + (i == 3 ? ".gif" : i == 4 ? ".bmp" : ".jpg"), i + 1}}));
  }
}

// No section has a name key, so every label comes from the path: a backslash path, mixed-case
// extensions, no extension and no directory all keep the file name.
TEST_F(CatalogueTest, LoadShowsAnEmptyNameAsTheFileNameAndWritesNothing) {
  struct Row {
    std::string path;
    std::string shown;  // empty: not shown
  };
  const Row rows[] = {
      {"D:\\ads\\spring.jpg", "spring.jpg"}, {"/ads/a.JPG", "a.JPG"}, {"/ads/a.JPEG", "a.JPEG"},
      {"/ads/a.jpeg", "a.jpeg"},             {"/ads/b.bmp", "b.bmp"}, {"/ads/b.BMP", "b.BMP"},
      {"/ads/c.gif", "c.gif"},               {"/ads/c.Jpg", "c.Jpg"}, {"/ads/c.Bmp", "c.Bmp"},
      {"/ads/noext", "noext"},               {"plain.jpg", "plain.jpg"},  // never vanishes
  };
  // total_pic equals the row count, and each section holds only path and adv_type=0.
  std::vector<std::string> lines = {"[system]", "total_pic=" + std::to_string(std::size(rows))};
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    lines.insert(lines.end(), {"[pic-" + std::to_string(i + 1) + "]", "path=" + rows[i].path, "adv_type=0"});
  }
  WriteIni(IniText(lines));
  // Read back after writing, so the later checks compare against the exact bytes on disk.
  const std::string before = Ini();
  Window window(dir_);
  Children shown;
  // Expected children keep the section number i+1 and skip any row whose shown text is empty.
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    if (!rows[i].shown.empty()) shown.emplace_back(rows[i].shown, static_cast<int>(i + 1));
  }
  EXPECT_EQ(ChildrenOf(window.Catalogue().TypeNode(AdType::kChannel)), shown);
  EXPECT_EQ(Ini(), before) << "loading is no operator action";

  // Nor is a click that shows an entry.
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].path);
    // Child i is section i+1, because every row is a Channel Adv entry written in order.
    test::LeftClick(window.Catalogue().Tree(), window.Catalogue().TypeNode(AdType::kChannel)->child(static_cast<int>(i)));
    EXPECT_EQ(Ini(), before) << "showing is no operator action";
    EXPECT_EQ(window.Editor().BoundEntry(), static_cast<int>(i + 1));
  }
}

// The file lacks pos_y, duration and text2, and entry 2 lacks most keys. The form shows defaults
// for them, and the file must stay unchanged after each click.
TEST_F(CatalogueTest, ClickFillsTheFormAndWritesNothing) {
  WriteIni(IniText({"[system]", "total_pic=2", "ad_version=31", "[pic-1]", "path=/p/a.jpg", "name=a.jpg",
                    "adv_type=0", "pic_type=0", "pos_x=5", "stb_type=7", "text1=\xBB\xB6\xD3\xAD",
                    "program_no=1", "[pic-2]", "path=/p/b.jpg", "name=b.jpg", "adv_type=0"}));
  Window window(dir_);
  auto& editor = window.Editor();
  QTreeWidget* tree = window.Catalogue().Tree();
  QTreeWidgetItem* entry = window.Catalogue().TypeNode(AdType::kChannel)->child(0);

  // Clicking the root and then a type node moves the current item but leaves the editor unbound.
  test::LeftClick(tree, window.Catalogue().Root());
  test::LeftClick(tree, window.Catalogue().TypeNode(AdType::kChannel));
  EXPECT_EQ(window.Catalogue().CurrentItem(), window.Catalogue().TypeNode(AdType::kChannel));
  EXPECT_EQ(editor.BoundEntry(), 0) << "a node click leaves the editor alone";

  test::LeftClick(tree, entry);
  EXPECT_EQ(editor.BoundEntry(), 1);
  // Reads a named QLineEdit in the editor as a std::string.
  auto field = [&](const char* name) { return editor.findChild<QLineEdit*>(name)->text().toStdString(); };
  EXPECT_EQ(field("pathField"), "/p/a.jpg");
  EXPECT_EQ(field("posXField"), "0") << "a missing pos_y shows both as 0";
  EXPECT_EQ(field("posYField"), "0");
  EXPECT_EQ(field("durationField"), "0");
  EXPECT_EQ(editor.findChild<QLineEdit*>("text1Field")->text(), QString::fromUtf8("欢迎"));
  EXPECT_EQ(editor.findChild<QComboBox*>("stbTypeList")->currentIndex(), 0);
  // The channel pane shows no rows here, although the entry's program_no is 1.
  EXPECT_EQ(window.Channels().Root()->childCount(), 0);

  // This is the exact initial file, so the check proves the click added none of the keys the form
  // filled in.
  const std::string written = IniText({"[system]", "total_pic=2", "ad_version=31", "[pic-1]", "path=/p/a.jpg",
                                        "name=a.jpg", "adv_type=0", "pic_type=0", "pos_x=5", "stb_type=7",
                                        "text1=\xBB\xB6\xD3\xAD", "program_no=1", "[pic-2]", "path=/p/b.jpg",
                                        "name=b.jpg", "adv_type=0"});
  EXPECT_EQ(Ini(), written) << "a missing key is shown, not stored";

  // Switching to entry 2 and back rebinds entry 1 and still writes nothing.
  test::LeftClick(tree, window.Catalogue().TypeNode(AdType::kChannel)->child(1));
  test::LeftClick(tree, entry);
  EXPECT_EQ(editor.BoundEntry(), 1);
  EXPECT_EQ(Ini(), written);
}

// Shares the catalogue fixture and adds a helper that deletes through the context menu.
class CommandTest : public CatalogueTest {
 protected:
  // The right-click makes the item current and opens the menu, and the remove action then acts on
  // that item.
  void Delete(Window& window, QTreeWidgetItem* item) {
    test::RightClick(window.Catalogue().Tree(), item);
    test::ClickMenuItem(window.Catalogue().Menu().menu, window.Catalogue().Menu().remove);
  }
};

// Deleting entry 2 of 4 shifts c.jpg and d.jpg down to 2 and 3 and drops total_pic to 3, so
// [pic-4] no longer has a path. The editor, bound to 3, follows c.jpg to 2.
TEST_F(CommandTest, DeleteRenumbersTheSectionsAndUnbindsTheEditor) {
  WriteIni(Catalogue(4, {Entry(1, "/p/a.jpg", "a.jpg", 0), Entry(2, "/p/b.jpg", "b.jpg", 0),
                         Entry(3, "/p/c.jpg", "c.jpg", 0), Entry(4, "/p/d.jpg", "d.jpg", 0)}));
  Window window(dir_);
  QTreeWidgetItem* node = window.Catalogue().TypeNode(AdType::kChannel);
  test::LeftClick(window.Catalogue().Tree(), node->child(2));  // bind entry 3
  ASSERT_EQ(window.Editor().BoundEntry(), 3);
  // Taken before the delete to show that removing an entry leaves ad_version as it was.
  const int version = Config().GetAdVersion();

  Delete(window, node->child(1));
  EXPECT_EQ(ChildrenOf(node), (Children{{"a.jpg", 1}, {"c.jpg", 2}, {"d.jpg", 3}}));
  AdConfigFile config = Config();
  EXPECT_EQ(config.GetTotalPic(), 3);
  EXPECT_EQ(config.GetAdName(2), "c.jpg");
  EXPECT_EQ(config.GetAdName(3), "d.jpg");
  EXPECT_EQ(config.GetAdPath(4), "");
  EXPECT_EQ(config.GetAdVersion(), version) << "deleting does not bump the version";
  // The editor follows its entry to its new number.
  EXPECT_EQ(window.Editor().BoundEntry(), 2);
  EXPECT_EQ(window.Editor().findChild<QLineEdit*>("pathField")->text(), "/p/c.jpg");
  // Return commits the typed 9 into section 2, where c.jpg now lives, not into its old section 3.
  QTest::keyClicks(window.Editor().findChild<QLineEdit*>("posXField"), "9");
  QTest::keyClick(window.Editor().findChild<QLineEdit*>("posXField"), Qt::Key_Return);
  EXPECT_EQ(Config().GetPosX(2), 9) << "typing lands on the entry shown";

  // child(1) is now c.jpg, the bound entry. Deleting it unbinds the editor, clears the form and
  // disables its fields.
  Delete(window, node->child(1));  // the bound one
  EXPECT_EQ(ChildrenOf(node), (Children{{"a.jpg", 1}, {"d.jpg", 2}}));
  EXPECT_EQ(Config().GetTotalPic(), 2);
  EXPECT_EQ(window.Editor().BoundEntry(), 0);
  EXPECT_TRUE(window.Editor().findChild<QLineEdit*>("pathField")->text().isEmpty());
  EXPECT_FALSE(window.Editor().findChild<QLineEdit*>("posXField")->isEnabled());
}

TEST_F(CommandTest, DeletingTheOnlyEntryThenAddingUsesTheNextNumber) {
  WriteIni(Catalogue(1, {Entry(1, "/p/a.jpg", "a.jpg", 0)}));
  test::WritePicture(dir_.File("n.jpg"));
  Window window(dir_);
  QTreeWidgetItem* node = window.Catalogue().TypeNode(AdType::kChannel);
  // With total_pic back at 0 and no sections left, the next number falls to 1.
  Delete(window, node->child(0));
  EXPECT_EQ(node->childCount(), 0);
  EXPECT_EQ(Config().GetTotalPic(), 0);
  // The next number comes from the file: no gap is left.
  EXPECT_EQ(window.Catalogue().NextAdNumber(), 1);

  // The right-click on the type node picks the adv_type the add uses. The dialog's answer is
  // arranged before clicking add, because the dialog opens during that click.
  test::RightClick(window.Catalogue().Tree(), node);
  test::PickFileInNextDialog(QString::fromStdString(dir_.File("n.jpg")));
  test::ClickMenuItem(window.Catalogue().Menu().menu, window.Catalogue().Menu().add);
  EXPECT_EQ(ChildrenOf(node), (Children{{"n.jpg", 1}}));
  EXPECT_EQ(Config().GetTotalPic(), 1);
  EXPECT_EQ(Config().GetAdPath(1), dir_.File("n.jpg"));
}

// PendingAdType follows the node's type: Channel 0, Hang out 1, PowerOn 2, Default Chn 3. PowerOn
// with two entries has add off while Default Chn with one keeps it on. The root and OSD items show
// no menu and keep the previous pending value.
TEST_F(CommandTest, MenuMasksFollowTheItem) {
  WriteIni(Catalogue(4, {Entry(1, "/p/a.jpg", "a.jpg", 2), Entry(2, "/p/b.jpg", "b.jpg", 2),
                         Entry(3, "/p/c.jpg", "c.jpg", 3), Entry(4, "/p/d.gif", "d.gif", 4)}));
  Window window(dir_);
  auto& catalogue = window.Catalogue();
  const PrgMenu& menu = catalogue.Menu();
  struct Row {
    const char* what;
    QTreeWidgetItem* item;
    bool shown;
    bool add, rename, remove;
    int pending;
  };
  const Row rows[] = {
      {"Channel Adv node", catalogue.TypeNode(AdType::kChannel), true, true, false, false, 0},
      {"Hang out Adv node", catalogue.TypeNode(AdType::kHangOut), true, true, false, false, 1},
      {"PowerOn Adv with two entries", catalogue.TypeNode(AdType::kPowerOn), true, false, false, false, 2},
      {"Default Chn Adv with one entry", catalogue.TypeNode(AdType::kDefaultChannel), true, true, false, false, 3},
      {"an entry", catalogue.TypeNode(AdType::kPowerOn)->child(0), true, false, true, true, 2},
      {"the root", catalogue.Root(), false, false, false, false, -1},
      {"OSD Adv node", catalogue.TypeNode(AdType::kOsd), false, false, false, false, -1},
      {"an OSD Adv entry", catalogue.TypeNode(AdType::kOsd)->child(0), false, false, false, false, -1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Rows that show no menu check that the pending type stays where the row before left it.
    const int pendingBefore = catalogue.PendingAdType();
    test::RightClick(catalogue.Tree(), row.item);
    EXPECT_EQ(catalogue.CurrentItem(), row.item);
    EXPECT_EQ(menu.menu->isVisible(), row.shown);
    if (row.shown) {
      EXPECT_FALSE(menu.load->isEnabled());
      EXPECT_EQ(menu.add->isEnabled(), row.add);
      EXPECT_EQ(menu.rename->isEnabled(), row.rename);
      EXPECT_EQ(menu.remove->isEnabled(), row.remove);
      EXPECT_EQ(catalogue.PendingAdType(), row.pending);
    } else {
      EXPECT_EQ(catalogue.PendingAdType(), pendingBefore);
    }
    // Closing the menu lets the next row's visibility check start from hidden.
    menu.menu->hide();
  }
  // The trailing true sends the request as if from the keyboard.
  test::RightClick(catalogue.Tree(), catalogue.TypeNode(AdType::kChannel), true);
  EXPECT_FALSE(menu.menu->isVisible()) << "a keyboard request shows nothing";
  EXPECT_EQ(window.Editor().BoundEntry(), 0) << "a right-click does not bind the editor";
}

// The .bmp file gets pic_type 2 and adv_type 1 from the Hang out node. It becomes section 2 behind
// the existing entry, and ad_version moves from 5 to 6.
TEST_F(CommandTest, AddUnderHangOutAdv) {
  WriteIni(Catalogue(1, {Entry(1, "/p/a.jpg", "a.jpg", 1)}));
  test::WritePicture(dir_.File("x.bmp"));
  Window window(dir_);
  QTreeWidgetItem* node = window.Catalogue().TypeNode(AdType::kHangOut);
  test::RightClick(window.Catalogue().Tree(), node);
  test::PickFileInNextDialog(QString::fromStdString(dir_.File("x.bmp")));
  test::ClickMenuItem(window.Catalogue().Menu().menu, window.Catalogue().Menu().add);

  EXPECT_EQ(ChildrenOf(node), (Children{{"a.jpg", 1}, {"x.bmp", 2}}));
  AdConfigFile config = Config();
  EXPECT_EQ(config.GetAdPath(2), dir_.File("x.bmp"));
  EXPECT_EQ(config.GetAdName(2), "x.bmp");
  EXPECT_EQ(config.GetAdvType(2), 1);
  EXPECT_EQ(config.Ini().GetInt("pic-2", "pic_type"), 2);
  EXPECT_EQ(config.GetTotalPic(), 2);
  EXPECT_EQ(config.GetAdVersion(), 6);
  EXPECT_EQ(config.GetPosX(2), 0) << "a new entry has every key the form shows";
  // The new entry is bound and the form shows all of its fields.
  CPlakorView& editor = window.Editor();
  EXPECT_EQ(editor.BoundEntry(), 2);
  EXPECT_EQ(editor.findChild<QLineEdit*>("pathField")->text().toStdString(), dir_.File("x.bmp"));
  EXPECT_EQ(editor.findChild<QLineEdit*>("posXField")->text(), "0");
  EXPECT_EQ(editor.findChild<QLineEdit*>("text1Field")->text(), "");
  test::TypeText(editor.findChild<QLineEdit*>("text1Field"), "hi");
  EXPECT_EQ(Config().GetAdText1(2), "hi");
  EXPECT_EQ(Config().GetAdText1(1), "") << "not the previous entry";

  // Cancelled: nothing added, total_pic stays, the binding stays.
  test::RightClick(window.Catalogue().Tree(), node);
  // An empty path answers the dialog as cancelled.
  test::PickFileInNextDialog({});
  test::ClickMenuItem(window.Catalogue().Menu().menu, window.Catalogue().Menu().add);
  EXPECT_EQ(node->childCount(), 2);
  EXPECT_EQ(Config().GetTotalPic(), 2);
  EXPECT_EQ(Config().GetAdVersion(), 8);
  EXPECT_EQ(editor.BoundEntry(), 2);
}

// Esc discards the edit, and a name with a line break is refused with a note. An empty name is
// stored as an empty value while the tree shows the file name. None of these changes ad_version.
TEST_F(CommandTest, RenameStoresTheNameAndEscKeepsIt) {
  WriteIni(Catalogue(1, {Entry(1, "/p/a.jpg", "a.jpg", 0)}));
  Window window(dir_);
  auto& catalogue = window.Catalogue();
  QTreeWidgetItem* entry = catalogue.TypeNode(AdType::kChannel)->child(0);
  auto rename = [&](const std::function<void(QLineEdit*)>& type) {
    test::RightClick(catalogue.Tree(), entry);
    test::ClickMenuItem(catalogue.Menu().menu, catalogue.Menu().rename);
    // Flushes the previous edit's box, deleted later by Qt, so findChild cannot return a stale
    // one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the last edit's box
    auto* box = catalogue.Tree()->findChild<QLineEdit*>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), entry->text(0));
    type(box);
    // The commit on Return is queued, so events must run before the checks read the tree or file.
    QCoreApplication::processEvents();  // the delegate commits a Return queued
  };

  rename([](QLineEdit* box) {
    box->selectAll();
    QTest::keyClicks(box, "spring");
    QTest::keyClick(box, Qt::Key_Escape);
  });
  EXPECT_EQ(entry->text(0), "a.jpg");
  EXPECT_EQ(Config().GetAdName(1), "a.jpg");

  rename([](QLineEdit* box) {
    box->setText("two\nlines");
    QTest::keyClick(box, Qt::Key_Return);
  });
  EXPECT_EQ(entry->text(0), "a.jpg");
  EXPECT_EQ(Config().GetAdName(1), "a.jpg");
  EXPECT_FALSE(catalogue.Note().isEmpty());

  rename([](QLineEdit* box) {
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClick(box, Qt::Key_Return);
  });
  EXPECT_EQ(entry->text(0), "a.jpg") << "an empty name shows the picture's file name";
  // The key stays in the file with an empty value and a CRLF ending, rather than being removed.
  EXPECT_NE(test::ReadFile(dir_.File("adv_config.ini")).find("name=\r\n"), std::string::npos);
  EXPECT_EQ(Config().GetAdVersion(), 5) << "renaming does not bump the version";
}

// F2 edits the keyboard's current item: the click selects child 0, Down moves to child 1, and only
// section 2 is renamed.
TEST_F(CommandTest, F2RenamesTheItemSelectedWithTheKeyboard) {
  WriteIni(Catalogue(2, {Entry(1, "/p/a.jpg", "a.jpg", 0), Entry(2, "/p/b.jpg", "b.jpg", 0)}));
  Window window(dir_);
  QTreeWidget* tree = window.Catalogue().Tree();
  QTreeWidgetItem* node = window.Catalogue().TypeNode(AdType::kChannel);
  test::LeftClick(tree, node->child(0));
  QTest::keyClick(tree, Qt::Key_Down);
  ASSERT_EQ(tree->currentItem(), node->child(1));
  QTest::keyClick(tree, Qt::Key_F2);
  auto* box = tree->findChild<QLineEdit*>();
  ASSERT_NE(box, nullptr);
  box->selectAll();
  QTest::keyClicks(box, "late");
  QTest::keyClick(box, Qt::Key_Return);
  // Lets the queued commit reach the file before the checks read it.
  QCoreApplication::processEvents();
  EXPECT_EQ(ChildrenOf(node), (Children{{"a.jpg", 1}, {"late", 2}}));
  EXPECT_EQ(Config().GetAdName(1), "a.jpg");
  EXPECT_EQ(Config().GetAdName(2), "late");
}

}  // namespace
}  // namespace plakor::ui
