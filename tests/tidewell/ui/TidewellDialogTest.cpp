#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QTest>

#include "tests/tidewell/ui/WindowTestSupport.h"
#include "common/sink/Ipv4Address.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"
#include "tidewell/ui/Ipv4AddressEdit.h"
#include "tidewell/ui/TidewellDialog.h"

namespace tidewell::ui {
namespace {

using namespace std::chrono_literals;
using test::BoxAnswerer;
using test::SeenBox;
using test::MakeEntry;
using test::kWaitMs;

const std::string kGbkZonghe = "\xD7\xDB\xBA\xCF";  // "综合"

class TidewellDialogTest : public testing::Test {
 protected:
  void SetUp() override { QSettings(QStringLiteral("Kestrion"), QStringLiteral("IPTV")).clear(); }
  void TearDown() override { dialog_.reset(); }

  std::string Config() const { return dir_.File("config.txt"); }
  std::string FileText() const { return test::ReadFile(Config()); }

  void Open(const std::vector<ChannelEntry>& entries, int version = 0, int index = 1,
            int freq = 20) {
    test::WriteFile(Config(), test::ChannelListText(entries, freq, version, index));
    Open();
  }
  void Open() {
    TidewellWindowSetup setup;
    setup.configPath = Config();
    setup.listAdapters = [this] { return adapters_; };
    setup.makeBroadcastSink = [this](std::uint32_t local) -> BroadcastSinkFactory {
      boundTo_ = local;
      return [this] {
        ++socketsOpened_;
        return BroadcastSink{std::make_unique<test::ForwardingSink>(air_), {}};
      };
    };
    setup.loopOptions.packetPause = 0ms;
    dialog_ = std::make_unique<TidewellDialog>(std::move(setup));
    dialog_->show();
  }

  template <class T>
  T* Find(const char* name) {
    T* widget = dialog_->findChild<T*>(QLatin1String(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  QTableWidget* List() { return Find<QTableWidget>("channelList"); }
  Ipv4AddressEdit* Address() { return Find<Ipv4AddressEdit>("addressEdit"); }
  void Press(const char* button) { QTest::mouseClick(Find<QPushButton>(button), Qt::LeftButton); }
  void Set(const char* edit, const QString& text) { Find<QLineEdit>(edit)->setText(text); }
  void SetAddress(const QString& text) {
    if (text.isEmpty())
      Address()->Clear();
    else
      Address()->SetAddress(text);
  }
  void ClickRow(int row) {
    QTableWidget* list = List();
    const QRect rect = list->visualRect(list->model()->index(row, 2));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
  }
  int Rows() { return List()->rowCount(); }
  // Keys as a keyboard sends them, each to the field that has the focus:
  // '<' is Backspace, '^' Ctrl+A, '~' Ctrl+V; the rest as typed.
  void Keys(const QString& keys) {
    for (const QChar c : keys) {
      QWidget* focus = QApplication::focusWidget();
      ASSERT_NE(focus, nullptr);
      if (c == QLatin1Char('<'))
        QTest::keyClick(focus, Qt::Key_Backspace);
      else if (c == QLatin1Char('^'))
        QTest::keyClick(focus, Qt::Key_A, Qt::ControlModifier);
      else if (c == QLatin1Char('~'))
        QTest::keyClick(focus, Qt::Key_V, Qt::ControlModifier);
      else
        QTest::keyClick(focus, c.toLatin1());
    }
  }
  // Focus on a field and type over all it holds.
  void TypeOver(QWidget* field, const QString& keys) {
    field->setFocus();
    Keys(QStringLiteral("^") + keys);
  }
  void Activate() {
    dialog_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog_.get()));
  }
  QStringList Notices() {
    QStringList texts;
    auto* list = Find<QListWidget>("noticeList");
    for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
    return texts;
  }
  QString StatusLine() { return Find<QLabel>("statusLine")->text(); }
  QString Cell(int row, int column) { return List()->item(row, column)->text(); }
  std::vector<int> NumbersShown() {
    std::vector<int> numbers;
    for (int r = 0; r < Rows(); ++r) numbers.push_back(Cell(r, 1).toInt());
    return numbers;
  }

  // The sections sent since the datagram numbered `airStart_`.
  std::vector<test::AirSection> Air() {
    auto datagrams = air_.Datagrams();
    datagrams.erase(datagrams.begin(),
                    datagrams.begin() + static_cast<std::ptrdiff_t>(
                                            std::min(airStart_, datagrams.size())));
    return test::SectionsOnAir(datagrams);
  }
  // Waits until the newest section on the air carries `version`.
  bool WaitForVersionOnAir(int version) {
    return QTest::qWaitFor(
        [&] {
          const auto sections = Air();
          return !sections.empty() && sections.back().version == version;
        },
        kWaitMs);
  }
  int VersionOnAir() {
    const auto sections = Air();
    return sections.empty() ? -1 : sections.back().version;
  }

  testsupport::TempDir dir_{"tidewell_ui"};
  QStringList adapters_;
  std::uint32_t boundTo_ = 0xFFFFFFFFu;
  std::atomic<int> socketsOpened_{0};
  std::size_t airStart_ = 0;
  sink::RecordingSink air_;
  BoxAnswerer boxes_;
  std::unique_ptr<TidewellDialog> dialog_;
};

TEST_F(TidewellDialogTest, StartShowsTheFileAndPutsItOnTheAir) {
  ChannelEntry hd = MakeEntry(102, "CCTV-1 " + kGbkZonghe, "224.1.1.6");
  hd.remark = "city";
  hd.group = 4;
  hd.hd = 1;
  // A slow period: the log lines are read before the 20-line rule empties the pane.
  Open({MakeEntry(101, "News"), hd}, 3, 1, 200);

  EXPECT_EQ(dialog_->windowTitle(), QStringLiteral("Ravendel_QLM_3300_Edit_V3.12"));
  const char* headings[] = {"NO.",  "Number", "Name",  "Multicast",
                            "Port", "Remark", "Group", "is HD"};
  const int widths[] = {25, 50, 220, 110, 60, 100, 50, 80};
  ASSERT_EQ(List()->columnCount(), 8);
  for (int c = 0; c < 8; ++c) {
    EXPECT_EQ(List()->horizontalHeaderItem(c)->text(), QLatin1String(headings[c]));
    // "NO." widens for three digits where the font needs it.
    if (c == 0)
      EXPECT_GE(List()->columnWidth(c),
                std::max(widths[c], List()->fontMetrics().horizontalAdvance(QStringLiteral("300"))));
    else
      EXPECT_EQ(List()->columnWidth(c), widths[c]);
  }
  ASSERT_EQ(Rows(), 2);
  const QStringList row2 = {"2", "102", "CCTV-1 综合", "224.1.1.6", "5000", "city", "4", "1"};
  for (int c = 0; c < 8; ++c) EXPECT_EQ(Cell(1, c), row2[c]);

  // Start values of the fields, the period and flag from the file.
  EXPECT_EQ(Find<QLineEdit>("numberEdit")->text(), QStringLiteral("0"));
  EXPECT_EQ(Find<QLineEdit>("nameEdit")->text(), QStringLiteral("Name"));
  EXPECT_EQ(Address()->Address(), QStringLiteral("224.2.2.1"));
  EXPECT_EQ(Find<QLineEdit>("portEdit")->text(), QStringLiteral("10001"));
  EXPECT_EQ(Find<QLineEdit>("groupEdit")->text(), QStringLiteral("0"));
  EXPECT_FALSE(Find<QCheckBox>("hdBox")->isChecked());
  EXPECT_EQ(Find<QLineEdit>("periodEdit")->text(), QStringLiteral("200"));
  EXPECT_TRUE(Find<QCheckBox>("orderBox")->isChecked());
  EXPECT_EQ(Find<QPushButton>("stopPrintButton")->text(), QStringLiteral("Stop Print"));

  // The start raised the update: the version advances before the first
  // build, so every section on the air carries the next one.
  ASSERT_TRUE(WaitForVersionOnAir(4));
  const auto air = Air();
  EXPECT_EQ(air.front().version, 4);
  EXPECT_EQ(air.back().programs, (std::vector<int>{101, 102}));
  EXPECT_EQ(air.back().names[1], "CCTV-1 " + kGbkZonghe);

  auto* log = Find<QPlainTextEdit>("logPane");
  ASSERT_TRUE(QTest::qWaitFor([&] { return log->blockCount() > 2; }, kWaitMs));
  EXPECT_TRUE(
      log->toPlainText().startsWith(QStringLiteral("play list:update,section(04):1,0,len:")))
      << log->toPlainText().toStdString();
  EXPECT_TRUE(
      log->toPlainText().section(QLatin1Char('\n'), 0, 0).endsWith(QStringLiteral("sent:0,")));
  EXPECT_TRUE(boxes_.Seen().empty());
  EXPECT_TRUE(QTest::qWaitFor([&] { return StatusLine().startsWith(QStringLiteral("On air: version 4, 1 section, 2 of 2 channels, sent ")); }, kWaitMs))
      << StatusLine().toStdString();
  EXPECT_TRUE(Notices().isEmpty());
}

TEST_F(TidewellDialogTest, EveryFailureMessageLeavesTableAndFileAsTheyWere) {
  struct Case {
    const char* button;
    int clickRow;  // -1: none
    const char* number;
    const char* address;  // empty: blank control
    const char* port;
    const char* message;
  };
  const Case cases[] = {
      {"addButton", -1, "0", "224.1.1.9", "5000", "Program number should be 1-65535"},
      {"addButton", -1, "65536", "224.1.1.9", "5000", "Program number should be 1-65535"},
      {"addButton", -1, "3000000000", "224.1.1.9", "5000", "Program number should be 1-65535"},
      {"addButton", -1, "5", "", "5000", "Multicastis empty"},
      {"addButton", -1, "5", "224.1.1.9", "0", "Port should be 1-65535"},
      {"addButton", -1, "5", "224.1.1.9", "65536", "Port should be 1-65535"},
      {"addButton", -1, "5", "224.1.1.9", "99999", "Port should be 1-65535"},
      {"addButton", -1, "5", "10.1.1.9", "5000",
       "Multicast 10.1.1.9 is not a multicast address (224.0.0.0-239.255.255.255)"},
      {"addButton", -1, "5", "0.0.0.0", "5000",
       "Multicast 0.0.0.0 is not a multicast address (224.0.0.0-239.255.255.255)"},
      {"deleteButton", -1, "5", "224.1.1.5", "5000",
       "Click the channel to delete in the list first."},
      {"modifyButton", 1, "5", "224.1.1.9", "70000", "Port should be 1-65535"},
      {"modifyButton", 1, "5", "", "5000", "Multicastis empty"},
      {"modifyButton", 1, "5", "224.1.1.6", "0", "Port is empty"},
      {"modifyButton", 1, "0", "224.1.1.6", "5000", "Number is empty"},
      {"modifyButton", 1, "102", "224.1.1.5", "5000",
       "Same program address:1::224.1.1.5:5000,Exist"},
      {"modifyButton", -1, "102", "224.1.1.7", "5000",
       "Click the channel to modify in the list first."},
  };
  for (const Case& c : cases) {
    Open({MakeEntry(101, "A", "224.1.1.5"), MakeEntry(102, "B", "224.1.1.6")});
    const std::string before = FileText();
    if (c.clickRow >= 0) ClickRow(c.clickRow);
    Set("numberEdit", QLatin1String(c.number));
    SetAddress(QLatin1String(c.address));
    Set("portEdit", QLatin1String(c.port));
    Press(c.button);
    const auto seen = boxes_.Take();
    ASSERT_EQ(seen.size(), 1u) << c.message;
    EXPECT_EQ(seen[0].title, QStringLiteral("Tidewell"));
    EXPECT_EQ(seen[0].text, QLatin1String(c.message));
    EXPECT_EQ(NumbersShown(), (std::vector<int>{101, 102})) << c.message;
    EXPECT_EQ(FileText(), before) << c.message;
  }
}

TEST_F(TidewellDialogTest, AddRefusesThe301stChannel) {
  std::vector<ChannelEntry> full;
  for (int i = 0; i < 300; ++i)
    full.push_back(
        MakeEntry(i + 1, "c", "224.1." + std::to_string(i / 200) + "." + std::to_string(i % 200)));
  Open(full);
  ASSERT_EQ(Rows(), 300);
  const std::string before = FileText();
  Set("numberEdit", QStringLiteral("7"));
  Press("addButton");
  const auto seen = boxes_.Take();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].text, QStringLiteral("Multicast MAX:300"));
  EXPECT_EQ(Rows(), 300);
  EXPECT_EQ(FileText(), before);
}

TEST_F(TidewellDialogTest, DuplicateAddressIsAskedOncePerMatchWithCancelAsDefault) {
  Open({MakeEntry(1, "A"), MakeEntry(2, "B", "224.1.1.6"), MakeEntry(3, "C")});
  Set("numberEdit", QStringLiteral("9"));
  SetAddress(QStringLiteral("224.1.1.5"));
  Set("portEdit", QStringLiteral("5000"));

  boxes_.Queue(QMessageBox::Cancel);
  Press("addButton");
  auto seen = boxes_.Take();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].title, QStringLiteral("Warning"));
  EXPECT_EQ(seen[0].text, QStringLiteral("224.1.1.5:5000:has been exist, are you sure to add it?"));
  EXPECT_EQ(seen[0].defaultButton, QStringLiteral("Cancel"));
  EXPECT_EQ(Rows(), 3);

  boxes_.Queue(QMessageBox::Ok);
  boxes_.Queue(QMessageBox::Ok);
  Press("addButton");
  EXPECT_EQ(boxes_.Take().size(), 2u);
  EXPECT_EQ(NumbersShown(), (std::vector<int>{1, 2, 3, 9}));
  EXPECT_NE(FileText().find("@mcast:9:Name:224.1.1.5:5000::0:0#\r\n@end#"), std::string::npos);
}

TEST_F(TidewellDialogTest, OrderByNumberSortsStablyAndIsSaved) {
  Open({MakeEntry(7, "A", "224.1.1.1"), MakeEntry(9, "B", "224.1.1.2")});
  auto add = [&](int number, const char* name, const char* address) {
    Set("numberEdit", QString::number(number));
    Set("nameEdit", QLatin1String(name));
    SetAddress(QLatin1String(address));
    Press("addButton");
  };
  add(5, "C", "224.1.1.3");
  EXPECT_EQ(NumbersShown(), (std::vector<int>{5, 7, 9}));
  add(7, "D", "224.1.1.4");
  EXPECT_EQ(NumbersShown(), (std::vector<int>{5, 7, 7, 9}));
  EXPECT_EQ(Cell(1, 2), QStringLiteral("A"));
  EXPECT_EQ(Cell(2, 2), QStringLiteral("D"));

  QTest::mouseClick(Find<QCheckBox>("orderBox"), Qt::LeftButton, {}, QPoint(4, 4));
  EXPECT_NE(FileText().find("@index:0#"), std::string::npos);
  add(1, "E", "224.1.1.5");
  EXPECT_EQ(NumbersShown(), (std::vector<int>{5, 7, 7, 9, 1}));
  QTest::mouseClick(Find<QCheckBox>("orderBox"), Qt::LeftButton, {}, QPoint(4, 4));
  EXPECT_EQ(NumbersShown(), (std::vector<int>{1, 5, 7, 7, 9}));
  EXPECT_NE(FileText().find("@index:1#"), std::string::npos);
  EXPECT_TRUE(boxes_.Seen().empty());
}

TEST_F(TidewellDialogTest, DeletingTheOnlyChannelEmptiesListFileAndAir) {
  Open({MakeEntry(1, "A")});
  ASSERT_TRUE(WaitForVersionOnAir(1));
  ClickRow(0);
  boxes_.Queue(QMessageBox::Cancel);
  Press("deleteButton");
  auto seen = boxes_.Take();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].text, QStringLiteral("Delete channel 1 A (224.1.1.5:5000)?"));
  EXPECT_EQ(seen[0].defaultButton, QStringLiteral("Cancel"));
  EXPECT_EQ(Rows(), 1);
  Press("deleteButton");
  EXPECT_EQ(boxes_.Take().size(), 1u);
  EXPECT_EQ(Rows(), 0);
  EXPECT_EQ(FileText().find("@mcast"), std::string::npos);
  ASSERT_TRUE(WaitForVersionOnAir(2));
  EXPECT_TRUE(Air().back().programs.empty());
}

TEST_F(TidewellDialogTest, EditsActOnTheHighlightedRowAndNameTheChannel) {
  // Two channels on one address and port: Delete takes the highlighted one.
  Open({MakeEntry(150, "A", "224.1.1.5"), MakeEntry(151, "B", "224.1.1.5"),
        MakeEntry(152, "C", "224.1.1.7")});
  ClickRow(1);
  EXPECT_EQ(Find<QLineEdit>("nameEdit")->text(), QStringLiteral("B"));
  Press("deleteButton");
  auto seen = boxes_.Take();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].text, QStringLiteral("Delete channel 151 B (224.1.1.5:5000)?"));
  EXPECT_EQ(NumbersShown(), (std::vector<int>{150, 152}));
  EXPECT_EQ(FileText().find("@mcast:151:"), std::string::npos);

  // Modify names the channel it replaces, and the row stays highlighted.
  ClickRow(1);
  Set("nameEdit", QStringLiteral("C2"));
  boxes_.Queue(QMessageBox::Cancel);
  Press("modifyButton");
  seen = boxes_.Take();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].text, QStringLiteral("Replace channel 152 C (224.1.1.7:5000) by 152 C2 "
                                         "(224.1.1.7:5000)?"));
  EXPECT_EQ(Cell(1, 2), QStringLiteral("C"));
  Press("modifyButton");
  EXPECT_EQ(boxes_.Take().size(), 1u);
  EXPECT_EQ(Cell(1, 2), QStringLiteral("C2"));
  EXPECT_NE(FileText().find("@mcast:152:C2:224.1.1.7:5000::0:0#"), std::string::npos);
  ASSERT_EQ(List()->selectedItems().size(), 8);
  EXPECT_EQ(List()->selectedItems().first()->row(), 1);

  // After Add the new row is highlighted, wherever the order puts it.
  Set("numberEdit", QStringLiteral("1"));
  Set("nameEdit", QStringLiteral("New"));
  SetAddress(QStringLiteral("224.1.1.9"));
  Press("addButton");
  EXPECT_TRUE(boxes_.Take().empty());
  ASSERT_FALSE(List()->selectedItems().isEmpty());
  EXPECT_EQ(List()->selectedItems().first()->row(), 0);
  EXPECT_EQ(Cell(0, 2), QStringLiteral("New"));

  // A click below the last row changes nothing.
  QTest::mouseClick(List()->viewport(), Qt::LeftButton, {},
                    QPoint(20, List()->viewport()->height() - 5));
  EXPECT_EQ(Find<QLineEdit>("nameEdit")->text(), QStringLiteral("New"));

  // After a reload that no longer holds the channel, Modify refuses.
  test::WriteFile(Config(), test::ChannelListText(
                                {MakeEntry(103, "C", "224.1.1.7"), MakeEntry(104, "D", "224.1.1.8")}));
  Press("reloadButton");
  const std::string before = FileText();
  Press("modifyButton");
  seen = boxes_.Take();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].text, QStringLiteral("Click the channel to modify in the list first."));
  EXPECT_EQ(FileText(), before);
  EXPECT_EQ(Cell(0, 2), QStringLiteral("C"));
}

// A zero-padded octet is its decimal value in the list, the form, the file
// and on the air (never the octal the address parser would read).
TEST_F(TidewellDialogTest, ZeroPaddedOctetsMeanTheirDecimalValueEverywhere) {
  Open({MakeEntry(1, "P", "224.010.020.001")});
  EXPECT_EQ(Cell(0, 3), QStringLiteral("224.10.20.1"));
  ASSERT_TRUE(WaitForVersionOnAir(1));
  EXPECT_EQ(Air().back().addresses, (std::vector<std::string>{"224.10.20.1"}));
  ClickRow(0);
  EXPECT_EQ(Address()->Address(), QStringLiteral("224.10.20.1"));
  Set("nameEdit", QStringLiteral("P2"));
  Press("modifyButton");
  EXPECT_EQ(boxes_.Take().size(), 1u);  // the question
  EXPECT_NE(FileText().find("@mcast:1:P2:224.10.20.1:5000:"), std::string::npos) << FileText();
  ASSERT_TRUE(WaitForVersionOnAir(2));
  EXPECT_EQ(Air().back().addresses, (std::vector<std::string>{"224.10.20.1"}));
}

TEST_F(TidewellDialogTest, AddressesAreComparedAsValues) {
  Open({MakeEntry(1, "A", "224.001.001.001"), MakeEntry(2, "B", "224.1.1.2")});
  // Add asks about the stored 224.001.001.001 as the same channel.
  Set("numberEdit", QStringLiteral("3"));
  SetAddress(QStringLiteral("224.1.1.1"));
  Set("portEdit", QStringLiteral("5000"));
  boxes_.Queue(QMessageBox::Cancel);
  Press("addButton");
  auto seen = boxes_.Take();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].text,
            QStringLiteral("224.1.1.1:5000:has been exist, are you sure to add it?"));
  EXPECT_EQ(Rows(), 2);
  // Modify of the other row onto it is refused.
  ClickRow(1);
  SetAddress(QStringLiteral("224.1.1.1"));
  Press("modifyButton");
  seen = boxes_.Take();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].text, QStringLiteral("Same program address:1::224.1.1.1:5000,Exist"));
  // Delete of the highlighted row takes it.
  ClickRow(0);
  EXPECT_EQ(Address()->Address(), QStringLiteral("224.1.1.1"));
  Press("deleteButton");
  EXPECT_EQ(boxes_.Take().size(), 1u);
  EXPECT_EQ(NumbersShown(), (std::vector<int>{2}));
}

TEST_F(TidewellDialogTest, NumberFieldsRefuseAnythingButAnUnsignedWholeNumber) {
  struct Case {
    const char* field;
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"portEdit", "abc", "Please enter a positive whole number for Port."},
      {"portEdit", "", "Please enter a positive whole number for Port."},
      {"numberEdit", "-1", "Please enter a positive whole number for Number."},
      {"groupEdit", "1.5", "Please enter a positive whole number for Group."},
      {"groupEdit", "99999999999", "Group should be 0-65535"},
      {"groupEdit", "70000", "Group should be 0-65535"},
      {"numberEdit", "3000000000", "Program number should be 1-65535"},
  };
  for (const Case& c : cases) {
    Open({MakeEntry(1, "A")});
    const std::string before = FileText();
    if (std::string_view(c.field) != "numberEdit") Set("numberEdit", QStringLiteral("5"));
    Set(c.field, QLatin1String(c.text));
    Press("addButton");
    const auto seen = boxes_.Take();
    ASSERT_EQ(seen.size(), 1u) << c.text;
    EXPECT_EQ(seen[0].text, QLatin1String(c.message));
    EXPECT_EQ(Find<QLineEdit>(c.field)->text(), QLatin1String(c.text));  // to be corrected
    EXPECT_EQ(FileText(), before);
    EXPECT_EQ(Rows(), 1);
  }
}

TEST_F(TidewellDialogTest, SendPeriodIsStoredWhenLeftOrEnteredAsOneVersion) {
  Open({MakeEntry(1, "A")});
  Activate();  // leaving a field is a focus change
  ASSERT_TRUE(WaitForVersionOnAir(1));
  const std::string before = FileText();
  QLineEdit* period = Find<QLineEdit>("periodEdit");
  period->setFocus();
  period->selectAll();
  // "1" is below 10 ms: marked; nothing is stored while typing.
  QTest::keyClick(period, '1');
  EXPECT_EQ(period->toolTip(), QStringLiteral("Send Rate(ms) should be 10-60000"));
  QTest::keyClicks(period, QStringLiteral("000"));
  EXPECT_TRUE(period->toolTip().isEmpty());
  EXPECT_EQ(FileText(), before);
  QTest::keyClick(period, Qt::Key_Return);
  EXPECT_NE(FileText().find("@freq:1000#"), std::string::npos);
  EXPECT_TRUE(WaitForVersionOnAir(2));
  // Leaving the field stores a typed value too; one version per value.
  period->selectAll();
  QTest::keyClicks(period, QStringLiteral("60000"));
  EXPECT_NE(FileText().find("@freq:1000#"), std::string::npos);
  Find<QLineEdit>("nameEdit")->setFocus();
  EXPECT_NE(FileText().find("@freq:60000#"), std::string::npos);
  EXPECT_TRUE(WaitForVersionOnAir(3));
  std::set<int> versions;
  for (const auto& section : Air()) versions.insert(section.version);
  EXPECT_EQ(versions, (std::set<int>{1, 2, 3}));
  EXPECT_TRUE(boxes_.Take().empty());
  period->setFocus();
  period->selectAll();
  QTest::keyClicks(period, QStringLiteral("1000"));
  QTest::keyClick(period, Qt::Key_Return);

  // A period that would freeze the air is refused when the field is left.
  struct Case {
    const char* typed;
    const char* message;
  };
  const Case cases[] = {
      {"4294967295", "Send Rate(ms) should be 10-60000; it stays 1000."},
      {"60001", "Send Rate(ms) should be 10-60000; it stays 1000."},
      {"", "Please enter a positive whole number for Send Rate(ms): Send Rate(ms) should be "
           "10-60000; it stays 1000."},
  };
  for (const Case& c : cases) {
    period->setText(QLatin1String(c.typed));  // as pasted: one change
    EXPECT_TRUE(boxes_.Take().empty());
    QTest::keyClick(period, Qt::Key_Return);
    const auto seen = boxes_.Take();
    ASSERT_EQ(seen.size(), 1u) << c.typed;
    EXPECT_EQ(seen[0].text, QLatin1String(c.message));
    EXPECT_EQ(period->text(), QStringLiteral("1000"));
    EXPECT_NE(FileText().find("@freq:1000#"), std::string::npos);
  }
}

// What is typed is what is stored and sent: keystrokes into the address,
// number and port fields, through Add, to the file and the air.
TEST_F(TidewellDialogTest, TypedFieldsAreStoredAndSentAsTyped) {
  Open({MakeEntry(1, "Old", "224.2.3.4")});
  Activate();
  QGuiApplication::clipboard()->setText(QStringLiteral("239.1.2.3"));
  struct Case {
    const char* what;
    bool fromRow;        // the clicked row's old value is in the fields
    const char* number;  // typed over the field
    const char* port;
    const char* address;  // typed into the first octet
    const char* stored;   // the line Add writes
  };
  const Case cases[] = {
      {"three digits then a dot", false, "11", "5000", "224.1.1.5",
       "@mcast:11::224.1.1.5:5000::0:0#"},
      {"over a clicked row's address", true, "12", "5001", "^239.10.20.30",
       "@mcast:12:Old:239.10.20.30:5001::0:0#"},
      {"over a row, short octets", true, "13", "5002", "^224.1.1.5",
       "@mcast:13:Old:224.1.1.5:5002::0:0#"},
      {"Backspace across a dot", false, "14", "6000", "224.1<<<5.1.1.5",
       "@mcast:14::225.1.1.5:6000::0:0#"},
      {"Backspace right after a full octet", false, "15", "6001", "225<4.7.7.7",
       "@mcast:15::224.7.7.7:6001::0:0#"},
      {"pasted whole", false, "16", "6002", "~", "@mcast:16::239.1.2.3:6002::0:0#"},
      {"Backspace in a number", false, "170<7", "60010<", "224.9.9.9",
       "@mcast:177::224.9.9.9:6001::0:0#"},
  };
  std::vector<std::string> lines;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.fromRow) {
      ClickRow(0);
    } else {
      Address()->Clear();
      Find<QLineEdit>("nameEdit")->clear();
    }
    TypeOver(Find<QLineEdit>("numberEdit"), QLatin1String(c.number));
    TypeOver(Find<QLineEdit>("portEdit"), QLatin1String(c.port));
    Address()->Octet(0)->setFocus();
    Keys(QLatin1String(c.address));
    Press("addButton");
    EXPECT_TRUE(boxes_.Take().empty());
    EXPECT_NE(FileText().find(std::string(c.stored) + "\r\n"), std::string::npos) << FileText();
    lines.push_back(c.stored);
  }
  // The air carries each address as stored.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !Air().empty() && Air().back().programs.size() == 8; },
                              kWaitMs));
  const test::AirSection air = Air().back();
  const std::vector<std::string> expected = {"224.2.3.4",    "224.1.1.5", "239.10.20.30",
                                             "224.1.1.5",    "225.1.1.5", "224.7.7.7",
                                             "239.1.2.3",    "224.9.9.9"};
  EXPECT_EQ(air.addresses, expected);
  EXPECT_EQ(air.programs, (std::vector<int>{1, 11, 12, 13, 14, 15, 16, 177}));
}

TEST_F(TidewellDialogTest, TextsTheFileCannotHoldAreRefusedNamingTheField) {
  struct Case {
    QString name;
    QString remark;
    const char* message;
  };
  const QString chinese64 = QString(64, QChar(0x4E2D));  // 128 bytes in GBK
  const Case cases[] = {
      {"a:b", "", "Name cannot hold ':' or '#': the channel list file uses them to end a field."},
      {"a#b", "", "Name cannot hold ':' or '#': the channel list file uses them to end a field."},
      {"ok", "x:y",
       "Remark cannot hold ':' or '#': the channel list file uses them to end a field."},
      {"ok", "x#y",
       "Remark cannot hold ':' or '#': the channel list file uses them to end a field."},
      {"a\tb", "", "Name cannot hold a line break or another control character."},
      {"ok", "a\nb", "Remark cannot hold a line break or another control character."},
      {QString(128, QLatin1Char('x')), "",
       "Name is too long: at most 127 bytes in the GBK code page (a Chinese character takes 2)."},
      {chinese64, "",
       "Name is too long: at most 127 bytes in the GBK code page (a Chinese character takes 2)."},
      {"ok", QString(128, QLatin1Char('r')),
       "Remark is too long: at most 127 bytes in the GBK code page (a Chinese character takes 2)."},
      {QStringLiteral("\U0001F600"), "",
       "Name holds a character the GBK code page of the boxes cannot hold."},
  };
  for (const bool modify : {false, true}) {
    for (const Case& c : cases) {
      Open({MakeEntry(1, "A", "224.1.1.5")});
      const std::string before = FileText();
      if (modify)
        ClickRow(0);
      else
        Set("numberEdit", QStringLiteral("2"));
      Set("nameEdit", c.name);
      Set("remarkEdit", c.remark);
      Press(modify ? "modifyButton" : "addButton");
      const auto seen = boxes_.Take();
      ASSERT_EQ(seen.size(), 1u) << c.message;
      EXPECT_EQ(seen[0].text, QString::fromUtf8(c.message));
      EXPECT_EQ(FileText(), before) << c.message;
    }
  }
  // The longest name that fits, and Chinese stored as GBK bytes.
  Open({});
  Set("numberEdit", QStringLiteral("1"));
  Set("nameEdit", QString(127, QLatin1Char('n')));
  Press("addButton");
  Set("numberEdit", QStringLiteral("2"));
  SetAddress(QStringLiteral("224.1.1.9"));
  Set("nameEdit", QStringLiteral("综合"));
  Press("addButton");
  EXPECT_TRUE(boxes_.Take().empty());
  EXPECT_NE(FileText().find("@mcast:1:" + std::string(127, 'n') + ":"), std::string::npos);
  EXPECT_NE(FileText().find("@mcast:2:" + kGbkZonghe + ":224.1.1.9:"), std::string::npos);
  EXPECT_EQ(Cell(1, 2), QStringLiteral("综合"));
}

TEST_F(TidewellDialogTest, EveryChangeAdvancesTheVersionOnTheAir) {
  Open({MakeEntry(1, "A", "224.1.1.5"), MakeEntry(2, "B", "224.1.1.6")});
  int version = 1;
  ASSERT_TRUE(WaitForVersionOnAir(version));
  const std::pair<const char*, std::function<void()>> changes[] = {
      {"add",
       [&] {
         Set("numberEdit", QStringLiteral("3"));
         SetAddress(QStringLiteral("224.1.1.7"));
         Set("portEdit", QStringLiteral("5000"));
         Press("addButton");
       }},
      {"modify",
       [&] {
         ClickRow(2);
         Set("nameEdit", QStringLiteral("C2"));
         Press("modifyButton");
       }},
      {"delete",
       [&] {
         ClickRow(0);
         Press("deleteButton");
       }},
      {"order",
       [&] { QTest::mouseClick(Find<QCheckBox>("orderBox"), Qt::LeftButton, {}, QPoint(4, 4)); }},
      {"period",
       [&] {
         QLineEdit* period = Find<QLineEdit>("periodEdit");
         period->setFocus();
         period->end(false);
         QTest::keyClick(period, '0');  // 20 -> 200
         QTest::keyClick(period, Qt::Key_Return);
       }},
      // The file holds the version of the last save, behind the air's.
      {"reload", [&] { Press("reloadButton"); }},
      {"force", [&] { Press("forceButton"); }},
  };
  for (const auto& [name, change] : changes) {
    change();
    ++version;
    EXPECT_TRUE(WaitForVersionOnAir(version)) << name << " on air: " << VersionOnAir();
    for (const auto& box : boxes_.Take())
      if (!box.text.startsWith(QStringLiteral("Delete channel")) &&
          !box.text.startsWith(QStringLiteral("Replace channel")))
        ADD_FAILURE() << name << ": " << box.text.toStdString();
  }
  EXPECT_EQ(Air().back().programs, (std::vector<int>{2, 3}));
  EXPECT_NE(Air().back().names.back().find("C2"), std::string::npos);
}

TEST_F(TidewellDialogTest, StopPrintDropsLinesAndClearEmptiesThePane) {
  Open({MakeEntry(1, "A")});
  auto* log = Find<QPlainTextEdit>("logPane");
  QPushButton* stop = Find<QPushButton>("stopPrintButton");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !log->toPlainText().isEmpty(); }, kWaitMs));
  Press("clearButton");
  EXPECT_TRUE(log->toPlainText().isEmpty());

  Press("stopPrintButton");
  EXPECT_EQ(stop->text(), QStringLiteral("Stop"));
  const std::size_t sent = air_.Datagrams().size();
  ASSERT_TRUE(QTest::qWaitFor([&] { return air_.Datagrams().size() > sent + 5; }, kWaitMs));
  QTest::qWait(0);
  EXPECT_TRUE(log->toPlainText().isEmpty());

  Press("stopPrintButton");
  EXPECT_EQ(stop->text(), QStringLiteral("Running"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !log->toPlainText().isEmpty(); }, kWaitMs));
  EXPECT_LE(log->blockCount(), 20);
}

TEST_F(TidewellDialogTest, AdapterChoiceIsStoredAndTakesEffectAtTheNextStart) {
  adapters_ = {QStringLiteral("10.1.2.3"), QStringLiteral("10.9.9.9")};
  Open({});
  auto* box = Find<QComboBox>("adapterBox");
  ASSERT_EQ(box->count(), 3);
  EXPECT_EQ(box->currentText(), QStringLiteral("Default"));
  EXPECT_EQ(boundTo_, sink::kAnyAddress);

  box->setFocus();
  QTest::keyClick(box, Qt::Key_Down);
  EXPECT_EQ(box->currentText(), QStringLiteral("10.1.2.3"));
  QSettings settings(QStringLiteral("Kestrion"), QStringLiteral("IPTV"));
  settings.sync();
  EXPECT_EQ(settings.value(QStringLiteral("eth")).toString(), QStringLiteral("10.1.2.3"));
  EXPECT_EQ(boundTo_, sink::kAnyAddress);  // the socket keeps its binding

  Open();
  EXPECT_EQ(Find<QComboBox>("adapterBox")->currentText(), QStringLiteral("10.1.2.3"));
  EXPECT_EQ(boundTo_, sink::InetAddr("10.1.2.3"));

  // A stored adapter that is gone leaves Default and any address.
  settings.setValue(QStringLiteral("eth"), QStringLiteral("10.7.7.7"));
  settings.sync();
  Open();
  EXPECT_EQ(Find<QComboBox>("adapterBox")->currentText(), QStringLiteral("Default"));
  EXPECT_EQ(boundTo_, sink::kAnyAddress);
}

TEST_F(TidewellDialogTest, AboutFromTheContextMenuAndF1) {
  Open({});
  dialog_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(dialog_.get()));
  QTest::keyClick(dialog_.get(), Qt::Key_F1);
  auto seen = boxes_.Take();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].title, QStringLiteral("About Tidewell"));
  EXPECT_EQ(seen[0].text, QStringLiteral("Tidewell 1.1 Version"));

  boxes_.QueueMenuAction(QStringLiteral("&About Tidewell..."));
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                          dialog_->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(dialog_.get(), &event);
  ASSERT_TRUE(QTest::qWaitFor([&] { return boxes_.Seen().size() >= 2; }, kWaitMs));
  seen = boxes_.Take();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].text, QStringLiteral("Tidewell 1.1 Version"));
}

TEST_F(TidewellDialogTest, AListThatCannotBeLoadedGoesOnTheAirOnlyOnceARereadLoadsIt) {
  struct Case {
    const char* name;
    const char* bytes;  // nullptr: no file
    const char* box;    // nullptr: no box, the reason is in the log pane
  };
  const Case cases[] = {
      {"bad header", "not a channel list\r\n", ":1: 错误的配置文件!"},
      {"missing", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dialog_.reset();  // the previous case's loop stops
    airStart_ = air_.Datagrams().size();
    socketsOpened_ = 0;
    std::remove(Config().c_str());
    if (c.bytes != nullptr) test::WriteFile(Config(), c.bytes);
    Open();
    const auto seen = boxes_.Take();
    const QString path = QString::fromStdString(Config());
    if (c.box != nullptr) {
      ASSERT_EQ(seen.size(), 1u);
      EXPECT_EQ(seen[0].title, QStringLiteral("Tidewell"));
      EXPECT_TRUE(seen[0].text.startsWith(path + QString::fromUtf8(c.box)))
          << seen[0].text.toStdString();
      EXPECT_EQ(FileText(), c.bytes);  // a failed read writes nothing
      ASSERT_EQ(Notices().size(), 1);
      EXPECT_TRUE(Notices()[0].startsWith(QStringLiteral("cannot load %1: ").arg(path)));
      EXPECT_TRUE(Notices()[0].endsWith(QStringLiteral("; nothing is sent.")));
    } else {
      EXPECT_TRUE(seen.empty());
      EXPECT_EQ(Notices(), QStringList{QStringLiteral("No channel list yet (%1): the first "
                                                      "channel added starts the broadcast.")
                                           .arg(path)});
    }
    EXPECT_EQ(StatusLine(), QStringLiteral("On air: nothing (no channel list loaded)"));
    EXPECT_EQ(Rows(), 0);
    // No loop, no socket: an empty table never reaches the boxes.
    EXPECT_EQ(socketsOpened_, 0);
    EXPECT_EQ(air_.Datagrams().size(), airStart_);

    test::WriteFile(Config(), test::ChannelListText({MakeEntry(7, "G"), MakeEntry(8, "H", "224.1.1.6")},
                                                    20, 5));
    Press("reloadButton");
    EXPECT_EQ(Rows(), 2);
    // The next version for the reload's update request, from the first section.
    EXPECT_TRUE(WaitForVersionOnAir(6)) << VersionOnAir();
    EXPECT_EQ(Air().front().version, 6);
    EXPECT_TRUE(Notices().isEmpty());
    EXPECT_EQ(Air().back().programs, (std::vector<int>{7, 8}));
    EXPECT_EQ(socketsOpened_, 1);
    EXPECT_TRUE(boxes_.Take().empty());
  }
}

TEST_F(TidewellDialogTest, AFailedRereadKeepsTheTableOnTheAirAndInTheList) {
  Open({MakeEntry(1, "A"), MakeEntry(2, "B", "224.1.1.6")}, 3);
  ASSERT_TRUE(WaitForVersionOnAir(4));
  const char* boxes[] = {":1: 错误的配置文件!", nullptr};
  for (const char* box : boxes) {
    if (box != nullptr)
      test::WriteFile(Config(), "IPTV list, but not ours\r\n");
    else
      std::remove(Config().c_str());
    Press("reloadButton");
    const auto seen = boxes_.Take();
    ASSERT_EQ(seen.size(), box != nullptr ? 1u : 0u);
    if (box != nullptr) {
      EXPECT_TRUE(seen[0].text.startsWith(QString::fromStdString(Config()) + QString::fromUtf8(box)));
    }
    EXPECT_EQ(NumbersShown(), (std::vector<int>{1, 2}));
    // Kept up, also while Stop Print is on, until the condition ends.
    Press("stopPrintButton");
    ASSERT_EQ(Notices().size(), 1);
    EXPECT_TRUE(Notices()[0].endsWith(QStringLiteral("; the table on the air stays.")));
    Press("stopPrintButton");
    const std::size_t sent = air_.Datagrams().size();
    ASSERT_TRUE(QTest::qWaitFor([&] { return air_.Datagrams().size() > sent + 3; }, kWaitMs));
    EXPECT_EQ(VersionOnAir(), 4);  // nothing changed on the air
    EXPECT_EQ(Air().back().programs, (std::vector<int>{1, 2}));
    EXPECT_EQ(Notices().size(), 1);
  }
  // A good reload ends the condition.
  test::WriteFile(Config(), test::ChannelListText({MakeEntry(1, "A")}));
  Press("reloadButton");
  EXPECT_TRUE(Notices().isEmpty());
}

TEST_F(TidewellDialogTest, ARereadAndANewSendPeriodTakeEffectAtOnce) {
  // A minute's period: without the wake nothing more goes out within the bound.
  Open({MakeEntry(1, "A")}, 0, 1, 60000);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !Air().empty(); }, kWaitMs));

  test::WriteFile(Config(), test::ChannelListText({MakeEntry(1, "A"), MakeEntry(2, "B", "224.1.1.6")},
                                                  60000));
  Press("reloadButton");
  EXPECT_TRUE(QTest::qWaitFor([&] { return Air().back().programs.size() == 2; }, kWaitMs));

  QLineEdit* period = Find<QLineEdit>("periodEdit");
  period->setFocus();
  period->selectAll();
  QTest::keyClicks(period, QStringLiteral("50"));
  QTest::keyClick(period, Qt::Key_Return);
  EXPECT_NE(FileText().find("@freq:50#"), std::string::npos);
  const std::size_t sections = Air().size();
  EXPECT_TRUE(QTest::qWaitFor([&] { return Air().size() >= sections + 3; }, kWaitMs));
  EXPECT_EQ(socketsOpened_, 1);  // reloads and new periods keep the socket
  EXPECT_TRUE(boxes_.Seen().empty());
}

TEST_F(TidewellDialogTest, ClosingWhileASendHangsCutsTheSendShortAndLeavesNoThread) {
  const int threadsBefore = test::ThreadCount();
  test::WriteFile(Config(), test::ChannelListText({MakeEntry(1, "A")}));
  test::StallingSink stalling;
  TidewellWindowSetup setup;
  setup.configPath = Config();
  setup.listAdapters = [] { return QStringList{}; };
  setup.makeBroadcastSink = [&stalling](std::uint32_t) -> BroadcastSinkFactory {
    return [&stalling] {
      return BroadcastSink{std::make_unique<test::ForwardingSink>(stalling),
                           [&stalling] { stalling.Interrupt(); }};
    };
  };
  dialog_ = std::make_unique<TidewellDialog>(std::move(setup));
  dialog_->show();
  ASSERT_TRUE(stalling.WaitUntilStalled(kWaitMs));
  Press("exitButton");
  dialog_.reset();
  // The hanging send was interrupted, not waited out.
  EXPECT_TRUE(stalling.Interrupted());
  EXPECT_EQ(test::ThreadCount(), threadsBefore);
}

TEST_F(TidewellDialogTest, LinesStillQueuedNeverHoldUpTheClose) {
  const int threadsBefore = test::ThreadCount();
  test::WriteFile(Config(), test::ChannelListText({MakeEntry(1, "A")}, 0));
  Open();
  auto* log = Find<QPlainTextEdit>("logPane");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !log->toPlainText().isEmpty(); }, kWaitMs));
  // The loop keeps queueing lines; none is taken before the close, which
  // runs on the thread that would take them: a close that waited for them
  // would never return.
  dialog_->reject();
  dialog_.reset();
  EXPECT_EQ(test::ThreadCount(), threadsBefore);
  QTest::qWait(0);  // the discarded lines deliver nothing
}

// Without its version line, which follows the air.
std::string WithoutVersionLine(std::string text) {
  const std::size_t at = text.find("@version:");
  if (at != std::string::npos) text.erase(at, text.find('\n', at) + 1 - at);
  return text;
}

TEST_F(TidewellDialogTest, APartialFileAtStartIsNeverTurnedIntoTheFile) {
  // Line 7 holds a name over 127 bytes, line 8 a refused address; the file
  // has no @end#.
  std::string bytes =
      test::ChannelListText({MakeEntry(1, "A"), MakeEntry(2, "B", "224.1.1.6")}, 200, 3);
  bytes.erase(bytes.find("@end#"));
  const std::string partial = bytes + "@mcast:3:" + std::string(128, 'n') +
                              ":224.1.1.7:5000::0:0#\r\n@mcast:4:D:224.1.1.300:5000::0:0#\r\n";
  test::WriteFile(Config(), partial);
  // At start nothing is on the air: "Send Nothing" keeps it so.
  boxes_.Queue(QMessageBox::No);
  Open();
  auto seen = boxes_.Take();
  ASSERT_EQ(seen.size(), 1u);
  const QString path = QString::fromStdString(Config());
  EXPECT_EQ(seen[0].text,
            path + QStringLiteral(": 2 channels read, 3 bad lines:\n"
                                  "  line 7: @mcast:3:%1:224.1.1.7:5000::0:0#  (name longer than "
                                  "127 bytes)\n"
                                  "  line 8: @mcast:4:D:224.1.1.300:5000::0:0#  (错误的IP地址)\n"
                                  "  line 9: (end of file)  (no \"@end#\" line: the file ends "
                                  "early (cut short, or still being written))\n\n"
                                  "Nothing is sent unless you load the good records; the lines "
                                  "not read are kept in the file as they are. Before the next "
                                  "save the file as it is now is also kept as %2.bak.")
                       .arg(QString(128, QLatin1Char('n')), path));
  EXPECT_EQ(seen[0].defaultButton, QStringLiteral("Send Nothing"));
  ASSERT_EQ(Notices().size(), 1);
  EXPECT_TRUE(Notices()[0].contains(QStringLiteral("nothing is sent"))) << Notices()[0].toStdString();
  EXPECT_FALSE(Notices()[0].contains(QStringLiteral("on the air stays")));

  // Until the operator chooses, nothing is edited: Add, Order twice, a Send Rate.
  QTest::keyClicks(Find<QLineEdit>("numberEdit"), QStringLiteral("9"));
  SetAddress(QStringLiteral("224.1.9.9"));
  Press("addButton");
  auto* order = Find<QCheckBox>("orderBox");
  QTest::mouseClick(order, Qt::LeftButton, {}, QPoint(4, 4));
  QTest::mouseClick(order, Qt::LeftButton, {}, QPoint(4, 4));
  EXPECT_TRUE(order->isChecked());
  QLineEdit* period = Find<QLineEdit>("periodEdit");
  period->setFocus();
  period->selectAll();
  QTest::keyClicks(period, QStringLiteral("300"));
  QTest::keyClick(period, Qt::Key_Return);
  EXPECT_EQ(period->text(), QStringLiteral("10"));
  seen = boxes_.Take();
  ASSERT_EQ(seen.size(), 4u);
  for (const SeenBox& box : seen)
    EXPECT_TRUE(box.text.contains(QStringLiteral("Changes are not saved until Reload Config.")))
        << box.text.toStdString();
  EXPECT_EQ(FileText(), partial);
  EXPECT_EQ(Rows(), 0);
  EXPECT_EQ(socketsOpened_, 0);  // nothing, and certainly no empty table, on the air

  // "Load Good Records" reads the file as it is when answered: here it
  // was edited while the question was open.
  const std::string late =
      "IPTV multicast IP List\r\n@freq:200#\r\n@version:3#\r\n@index:1#\r\n"
      "@mcast:1:A:224.1.1.5:5000::0:0#\r\n"
      "@Mcast:206:J:224.1.2.6:5002:satellite:2:1#\r\n"
      "@mcast:5:E:224.1.1.9:5000::0:0#\r\n"
      " @mcast:301:C:224.1.3.1:6000:r:3:0#\r\n"
      "@mcast:2:B:224.1.1.6:5000::0:0#\r\n"
      "@end#\r\n"
      "@mcast:7:Late:224.1.7.1:5000:r:1:0#\r\n";
  boxes_.Queue(QMessageBox::Yes);
  boxes_.WhileNextBoxIsOpen([&] { test::WriteFile(Config(), late); });
  Press("reloadButton");
  ASSERT_EQ(boxes_.Take().size(), 1u);
  EXPECT_EQ(NumbersShown(), (std::vector<int>{1, 2, 5}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !Air().empty(); }, kWaitMs));
  EXPECT_EQ(Air().back().programs, (std::vector<int>{1, 2, 5}));
  EXPECT_EQ(FileText(), late);

  // A save keeps every line not read, byte for byte and in place.
  Set("numberEdit", QStringLiteral("9"));
  Set("nameEdit", QStringLiteral("Nine"));
  SetAddress(QStringLiteral("224.1.9.9"));
  Press("addButton");
  EXPECT_TRUE(boxes_.Take().empty());
  const std::string expected =
      "IPTV multicast IP List\r\n@freq:200#\r\n@index:1#\r\n"
      "@mcast:1:A:224.1.1.5:5000::0:0#\r\n"
      "@Mcast:206:J:224.1.2.6:5002:satellite:2:1#\r\n"
      "@mcast:2:B:224.1.1.6:5000::0:0#\r\n"
      "@mcast:5:E:224.1.1.9:5000::0:0#\r\n"
      " @mcast:301:C:224.1.3.1:6000:r:3:0#\r\n"
      "@mcast:9:Nine:224.1.9.9:10001::0:0#\r\n"
      "@end#\r\n"
      "@mcast:7:Late:224.1.7.1:5000:r:1:0#\r\n";
  EXPECT_EQ(WithoutVersionLine(FileText()), expected);
  EXPECT_EQ(test::ReadFile(Config() + ".bak"), late);
}

// The partial-load question shows a bad line's GBK text decoded, beside the
// reader's reason, and names an unknown record by line.
TEST_F(TidewellDialogTest, APartialLoadShowsBadLinesDecoded) {
  const std::string file = "IPTV multicast IP List\r\n@mcast:1:A:224.1.1.5:5000::0:0#\r\n"
                           "@Mcast:2:" + kGbkZonghe + ":224.1.1.6:5000::0:0#\r\n@end#\r\n";
  test::WriteFile(Config(), file);
  boxes_.Queue(QMessageBox::No);
  Open();
  const auto seen = boxes_.Take();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_TRUE(seen[0].text.contains(
      QStringLiteral("  line 3: @Mcast:2:综合:224.1.1.6:5000::0:0#  (未知格式:Mcast)")))
      << seen[0].text.toStdString();
  EXPECT_EQ(FileText(), file);
}

TEST_F(TidewellDialogTest, KeepingTheTableOnTheAirKeepsTheFileAsItIs) {
  Open({MakeEntry(1, "A"), MakeEntry(2, "B", "224.1.1.6")}, 3);
  ASSERT_TRUE(WaitForVersionOnAir(4));
  // Cut short: "Keep Table On Air" keeps the table, and no save shrinks the file.
  const std::string cut = test::ChannelListText({MakeEntry(1, "A")}, 20, 0).substr(0, 80);
  test::WriteFile(Config(), cut);
  boxes_.Queue(QMessageBox::No);
  Press("reloadButton");
  auto seen = boxes_.Take();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].defaultButton, QStringLiteral("Keep Table On Air"));
  EXPECT_EQ(NumbersShown(), (std::vector<int>{1, 2}));
  ClickRow(0);
  Press("deleteButton");
  ASSERT_EQ(boxes_.Take().size(), 1u);
  EXPECT_EQ(FileText(), cut);
  EXPECT_EQ(NumbersShown(), (std::vector<int>{1, 2}));
  // A reload that reads the file whole ends it.
  test::WriteFile(Config(), test::ChannelListText({MakeEntry(1, "A")}, 20, 0));
  Press("reloadButton");
  EXPECT_TRUE(Notices().isEmpty());
  ClickRow(0);
  Press("deleteButton");
  EXPECT_EQ(boxes_.Take().size(), 1u);  // the question
  EXPECT_EQ(Rows(), 0);
  EXPECT_EQ(FileText().find("@mcast"), std::string::npos);
}

// A reload (SIGHUP) while a question naming a channel is open waits for
// the answer; the answer acts on the channel named or on nothing.
TEST_F(TidewellDialogTest, AQuestionActsOnTheChannelItNamedAcrossAReread) {
  const ChannelEntry c301 = MakeEntry(301, "A", "224.1.3.1");
  const ChannelEntry c302 = MakeEntry(302, "B", "224.1.3.2");
  const ChannelEntry c303 = MakeEntry(303, "C", "224.1.3.3");
  Open({c301, c302});
  ASSERT_TRUE(WaitForVersionOnAir(1));

  // Modify 301 while a hand edit puts 300 first and a SIGHUP comes.
  const std::string edited = test::ChannelListText({MakeEntry(300, "Z", "224.1.3.0"), c301, c302});
  ClickRow(0);
  Set("nameEdit", QStringLiteral("A2"));
  boxes_.WhileNextBoxIsOpen([&] {
    test::WriteFile(Config(), edited);
    dialog_->ReadConfigAgain();  // what SIGHUP does
  });
  Press("modifyButton");
  auto seen = boxes_.Take();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_TRUE(seen[0].text.startsWith(QStringLiteral("Replace channel 301 A"))) << seen[0].text.toStdString();
  EXPECT_EQ(NumbersShown(), (std::vector<int>{300, 301, 302}));
  EXPECT_EQ(Cell(1, 2), QStringLiteral("A2"));
  EXPECT_EQ(Cell(2, 2), QStringLiteral("B"));
  EXPECT_NE(FileText().find("@mcast:301:A2:224.1.3.1:"), std::string::npos);
  EXPECT_NE(FileText().find("@mcast:300:Z:"), std::string::npos);
  ASSERT_TRUE(QTest::qWaitFor([&] { return Air().back().names.size() == 3 &&
                                           Air().back().names[1] == "A2"; }, kWaitMs));
  EXPECT_EQ(Air().back().programs, (std::vector<int>{300, 301, 302}));

  // Delete 302 while a hand edit changes it: nothing is deleted, and said.
  ClickRow(2);
  const std::string before = test::ChannelListText({MakeEntry(300, "Z", "224.1.3.0"),
                                                    MakeEntry(301, "A2", "224.1.3.1"),
                                                    MakeEntry(302, "B-new", "224.1.3.2"), c303});
  boxes_.WhileNextBoxIsOpen([&] {
    test::WriteFile(Config(), before);
    dialog_->ReadConfigAgain();
  });
  Press("deleteButton");
  seen = boxes_.Take();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_TRUE(seen[0].text.startsWith(QStringLiteral("Delete channel 302 B "))) << seen[0].text.toStdString();
  EXPECT_EQ(seen[1].text, QStringLiteral("Channel 302 B (224.1.3.2:5000) changed or is no longer "
                                         "in the list (the file was read again): nothing was "
                                         "deleted."));
  EXPECT_EQ(NumbersShown(), (std::vector<int>{300, 301, 302, 303}));
  EXPECT_EQ(FileText(), before);

  // Delete after a reload finds its channel where it is now.
  ClickRow(3);
  boxes_.WhileNextBoxIsOpen([&] {
    test::WriteFile(Config(), test::ChannelListText({c303, MakeEntry(304, "D", "224.1.3.4")}, 20, 0, 0));
    dialog_->ReadConfigAgain();
  });
  Press("deleteButton");
  EXPECT_EQ(boxes_.Take().size(), 1u);
  EXPECT_EQ(NumbersShown(), (std::vector<int>{304}));
  EXPECT_EQ(FileText().find("@mcast:303"), std::string::npos);
  ASSERT_TRUE(QTest::qWaitFor([&] { return Air().back().programs == std::vector<int>{304}; },
                              kWaitMs));
}

TEST_F(TidewellDialogTest, AFreshInstallSendsFromTheFirstAdd) {
  Open();  // no config.txt
  EXPECT_TRUE(boxes_.Take().empty());
  EXPECT_EQ(socketsOpened_, 0);
  Set("numberEdit", QStringLiteral("101"));
  SetAddress(QStringLiteral("224.1.1.5"));
  Press("addButton");
  EXPECT_TRUE(boxes_.Take().empty());
  EXPECT_NE(FileText().find("@mcast:101:Name:224.1.1.5:10001::0:0#"), std::string::npos);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !Air().empty(); }, kWaitMs));
  EXPECT_EQ(Air().back().programs, (std::vector<int>{101}));
  EXPECT_TRUE(Notices().isEmpty());
  EXPECT_FALSE(std::filesystem::exists(Config() + ".bak"));
}

TEST_F(TidewellDialogTest, ChannelsThatDoNotFitAreMarkedAndCounted) {
  std::vector<ChannelEntry> entries;
  for (int i = 0; i < 298; ++i)
    entries.push_back(MakeEntry(i + 1, "name" + std::to_string(1000 + i),
                                "224.1." + std::to_string(i / 200) + "." + std::to_string(i % 200)));
  Open(entries, 4);
  ASSERT_EQ(Rows(), 298);
  // Six sections carry 240 channels of 8-byte names; rows 241 on are grey.
  EXPECT_TRUE(List()->item(239, 2)->toolTip().isEmpty());
  EXPECT_NE(List()->item(240, 2)->foreground().color(), List()->item(239, 2)->foreground().color());
  EXPECT_TRUE(List()->item(297, 0)->toolTip().startsWith(QStringLiteral("Not on the air")));
  EXPECT_EQ(Notices(), QStringList{QStringLiteral("58 of 298 channels are not on the air: the six "
                                                  "sections are full (marked grey in the list).")});

  // The file's version 4 goes out as 5 once the loop has built it; only then
  // is the next change a version of its own.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return StatusLine().startsWith(
            QStringLiteral("On air: version 5, 6 sections, 240 of 298 channels, sent "));
      },
      kWaitMs))
      << StatusLine().toStdString();

  // Add says at once that the new channel will not go out.
  Set("numberEdit", QStringLiteral("9999"));
  Set("nameEdit", QStringLiteral("lastname"));
  SetAddress(QStringLiteral("224.9.9.9"));
  Press("addButton");
  auto seen = boxes_.Take();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].text, QStringLiteral("Channel 9999 lastname (224.9.9.9:10001) is added, but it "
                                         "will not go on the air: the six sections are full (240 "
                                         "of 299 channels fit)."));
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        return StatusLine().startsWith(
            QStringLiteral("On air: version 6, 6 sections, 240 of 299 channels, sent "));
      },
      kWaitMs))
      << StatusLine().toStdString();
  // The notice stays while Stop Print is on, until dismissed.
  Press("stopPrintButton");
  EXPECT_EQ(Notices().size(), 1);
  Press("dismissButton");
  EXPECT_TRUE(Notices().isEmpty());
}

// A window that only edits beside the headless sender says what that process
// sends, from the status it publishes, and when it stops.
TEST_F(TidewellDialogTest, AnEditorBesideTheServiceShowsWhatTheServiceSends) {
  test::WriteFile(Config(), test::ChannelListText({MakeEntry(1, "A"), MakeEntry(2, "B")}));
  testsupport::ChildProcess service(TIDEWELL_BINARY, {"--headless", "--data-dir", dir_.Path()});
  ASSERT_TRUE(service.Started());
  const QString sentBy = QStringLiteral("Sent by process %1: on air: version ").arg(service.Pid());
  ASSERT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(dir_.File(".tidewell.status")); }, kWaitMs));
  TidewellWindowSetup setup;
  setup.configPath = Config();
  setup.listAdapters = [] { return QStringList{}; };
  setup.editingOnly = "editing; the stream is sent by process " + std::to_string(service.Pid());
  dialog_ = std::make_unique<TidewellDialog>(std::move(setup));
  dialog_->show();
  EXPECT_TRUE(QTest::qWaitFor([&] { return StatusLine().startsWith(sentBy); }, kWaitMs)) << StatusLine().toStdString();
  EXPECT_TRUE(StatusLine().endsWith(QStringLiteral("2 of 2 channels, every 20 ms"))) << StatusLine().toStdString();
  service.Signal(SIGTERM);
  EXPECT_EQ(service.WaitExit(std::chrono::milliseconds(kWaitMs)), 0);
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        return StatusLine() ==
               QStringLiteral("The sending process %1 stopped: nothing is being sent").arg(service.Pid());
      },
      kWaitMs))
      << StatusLine().toStdString();
}

TEST(TidewellWindowProgramTest, TermEndsTheProcessWhileAMessageBoxIsOpen) {
  testsupport::TempDir dir("tidewell_ui_term");
  // A file that cannot be read: the window opens with a message box up.
  test::WriteFile(dir.File("config.txt"), "not a channel list\r\n");
  testsupport::ChildProcess child(TIDEWELL_BINARY, {"--data-dir", dir.Path()});
  ASSERT_TRUE(child.Started());
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return std::filesystem::exists(dir.File(".tidewell.lock")); }, kWaitMs));
  child.Signal(SIGTERM);
  EXPECT_EQ(child.WaitExit(std::chrono::milliseconds(kWaitMs)), 0);
}

TEST(TidewellWindowProgramTest, ASecondWindowOnTheFolderShowsItsRefusal) {
  testsupport::TempDir dir("tidewell_ui_second");
  test::WriteFile(dir.File("config.txt"), test::ChannelListText({MakeEntry(1, "A")}));
  testsupport::ChildProcess first(TIDEWELL_BINARY, {"--data-dir", dir.Path()});
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return std::filesystem::exists(dir.File(".tidewell.lock")); }, kWaitMs));
  // The lock file exists before it is locked: wait for the first window to
  // hold it (the second one is refused only then).
  std::optional<testsupport::ChildProcess> second;
  std::string err;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        second.emplace(TIDEWELL_BINARY, std::vector<std::string>{"--data-dir", dir.Path()});
        if (second->WaitForErr("tidewell: ", std::chrono::milliseconds(kWaitMs))) return true;
        second->Signal(SIGTERM);
        second->WaitExit();
        return false;
      },
      kWaitMs));
  // Said on stderr and in a message box, which keeps the process until the
  // operator (here SIGTERM) closes it.
  EXPECT_EQ(second->WaitExit(std::chrono::milliseconds(200)), std::nullopt) << second->Err();
  second->Signal(SIGTERM);
  EXPECT_EQ(second->WaitExit(std::chrono::milliseconds(kWaitMs)), 1);
  first.Signal(SIGTERM);
  EXPECT_EQ(first.WaitExit(std::chrono::milliseconds(kWaitMs)), 0);
}

// A display that is not there, or that no server answers, is said with the
// way to run without a window, never an abort.
TEST(TidewellWindowProgramTest, WithoutADisplayPointsAtHeadless) {
  testsupport::TempDir dir("tidewell_ui_nodisplay");
  testsupport::TempDir runtime("tidewell_ui_runtime");
  const char* names[] = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR"};
  std::vector<std::pair<std::string, std::string>> saved;
  for (const char* name : names)
    if (const char* value = std::getenv(name)) saved.emplace_back(name, value);
  struct Case {
    const char* what;
    const char* display;
    const char* wayland;
  };
  const Case cases[] = {
      {"none named", nullptr, nullptr},
      {"an X display no server answers", ":77", nullptr},
      {"a Wayland socket that is not there", nullptr, "wayland-77"},
  };
  for (const Case& c : cases) {
    for (const char* name : names) unsetenv(name);
    setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);
    if (c.display != nullptr) setenv("DISPLAY", c.display, 1);
    if (c.wayland != nullptr) setenv("WAYLAND_DISPLAY", c.wayland, 1);
    std::string out;
    std::string err;
    const auto code = testsupport::RunToEnd(TIDEWELL_BINARY, {"--data-dir", dir.Path()}, &out, &err);
    EXPECT_EQ(code, 1) << c.what;
    EXPECT_EQ(err,
              "tidewell: no display for the window (DISPLAY and WAYLAND_DISPLAY name none that "
              "answers); run tidewell --headless to send without a window\n")
        << c.what;
  }
  for (const char* name : names) unsetenv(name);
  for (const auto& [name, value] : saved) setenv(name.c_str(), value.c_str(), 1);
}

}  // namespace
}  // namespace tidewell::ui
