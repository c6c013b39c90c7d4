// The channel list window's edits: adding, ordering, deleting, the fields
// and what the file can hold.
#include "tests/tidewell/ui/TidewellDialogFixture.h"

namespace tidewell::ui {
namespace {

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
  // The single box names the cap, and neither the rows nor the file change.
  EXPECT_EQ(seen[0].text, QStringLiteral("Multicast MAX:300"));
  EXPECT_EQ(Rows(), 300);
  EXPECT_EQ(FileText(), before);
}

TEST_F(TidewellDialogTest, DuplicateAddressIsAskedOncePerMatchWithCancelAsDefault) {
  Open({MakeEntry(1, "A"), MakeEntry(2, "B", "224.1.1.6"), MakeEntry(3, "C")});
  Set("numberEdit", QStringLiteral("9"));
  SetAddress(QStringLiteral("224.1.1.5"));
  Set("portEdit", QStringLiteral("5000"));

  // Cancel on the first question stops the add: one box and still 3 rows.
  boxes_.Queue(QMessageBox::Cancel);
  Press("addButton");
  auto seen = boxes_.Take();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].title, QStringLiteral("Warning"));
  EXPECT_EQ(seen[0].text, QStringLiteral("224.1.1.5:5000:has been exist, are you sure to add it?"));
  EXPECT_EQ(seen[0].defaultButton, QStringLiteral("Cancel"));
  EXPECT_EQ(Rows(), 3);

  // Two stored channels match, so the add asks twice; both are answered Ok before the row goes in.
  boxes_.Queue(QMessageBox::Ok);
  boxes_.Queue(QMessageBox::Ok);
  Press("addButton");
  EXPECT_EQ(boxes_.Take().size(), 2u);
  // Number 9 sorts after 1, 2 and 3, and is written as the last channel line, just before @end#.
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
  // Equal numbers keep the order they came in: D, added after A, goes below it.
  add(7, "D", "224.1.1.4");
  EXPECT_EQ(NumbersShown(), (std::vector<int>{5, 7, 7, 9}));
  EXPECT_EQ(Cell(1, 2), QStringLiteral("A"));
  EXPECT_EQ(Cell(2, 2), QStringLiteral("D"));

  // A click at (4, 4) lands on the box's indicator and turns ordering off, which is stored at once
  // as @index:0#.
  QTest::mouseClick(Find<QCheckBox>("orderBox"), Qt::LeftButton, {}, QPoint(4, 4));
  EXPECT_NE(FileText().find("@index:0#"), std::string::npos);
  add(1, "E", "224.1.1.5");
  // With ordering off, a new row is appended where it stands: 1 comes last.
  EXPECT_EQ(NumbersShown(), (std::vector<int>{5, 7, 7, 9, 1}));
  QTest::mouseClick(Find<QCheckBox>("orderBox"), Qt::LeftButton, {}, QPoint(4, 4));
  // Turning ordering back on sorts every row and stores @index:1#.
  EXPECT_EQ(NumbersShown(), (std::vector<int>{1, 5, 7, 7, 9}));
  EXPECT_NE(FileText().find("@index:1#"), std::string::npos);
  // Distinct addresses raise no question in the whole test.
  EXPECT_TRUE(boxes_.Seen().empty());
}

TEST_F(TidewellDialogTest, DeletingTheOnlyChannelEmptiesListFileAndAir) {
  Open({MakeEntry(1, "A")});
  // The fixture writes version 0, and the air goes one above it.
  ASSERT_TRUE(WaitForVersionOnAir(1));
  ClickRow(0);
  boxes_.Queue(QMessageBox::Cancel);
  Press("deleteButton");
  auto seen = boxes_.Take();
  ASSERT_EQ(seen.size(), 1u);
  // The question names the channel's number, name, address and port, with Cancel as the default.
  EXPECT_EQ(seen[0].text, QStringLiteral("Delete channel 1 A (224.1.1.5:5000)?"));
  EXPECT_EQ(seen[0].defaultButton, QStringLiteral("Cancel"));
  EXPECT_EQ(Rows(), 1);
  // No answer is queued this time, and the asserts below show the delete goes through.
  Press("deleteButton");
  EXPECT_EQ(boxes_.Take().size(), 1u);
  EXPECT_EQ(Rows(), 0);
  EXPECT_EQ(FileText().find("@mcast"), std::string::npos);
  // The emptied table goes out as the next version, with no programs.
  ASSERT_TRUE(WaitForVersionOnAir(2));
  EXPECT_TRUE(Air().back().programs.empty());
}

TEST_F(TidewellDialogTest, EditsActOnTheHighlightedRowAndNameTheChannel) {
  // Two channels on one address and port: Delete takes the highlighted one.
  Open({MakeEntry(150, "A", "224.1.1.5"), MakeEntry(151, "B", "224.1.1.5"),
        MakeEntry(152, "C", "224.1.1.7")});
  // Clicking a row fills the form from it, as the name field shows.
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
  // Cancel leaves the row as it was.
  EXPECT_EQ(Cell(1, 2), QStringLiteral("C"));
  Press("modifyButton");
  EXPECT_EQ(boxes_.Take().size(), 1u);
  EXPECT_EQ(Cell(1, 2), QStringLiteral("C2"));
  EXPECT_NE(FileText().find("@mcast:152:C2:224.1.1.7:5000::0:0#"), std::string::npos);
  // The replaced row stays selected as a whole row, 8 cells, all on row 1.
  ASSERT_EQ(List()->selectedItems().size(), 8);
  EXPECT_EQ(List()->selectedItems().first()->row(), 1);

  // After Add the new row is highlighted, wherever the order puts it.
  Set("numberEdit", QStringLiteral("1"));
  Set("nameEdit", QStringLiteral("New"));
  SetAddress(QStringLiteral("224.1.1.9"));
  Press("addButton");
  EXPECT_TRUE(boxes_.Take().empty());
  ASSERT_FALSE(List()->selectedItems().isEmpty());
  // Number 1 sorts to row 0, and the highlight follows it there.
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
  // Modify asks for a click first and leaves the file and the list as reloaded.
  EXPECT_EQ(seen[0].text, QStringLiteral("Click the channel to modify in the list first."));
  EXPECT_EQ(FileText(), before);
  EXPECT_EQ(Cell(0, 2), QStringLiteral("C"));
}

// A zero-padded octet is its decimal value in the list, the form, the file
// and on the air (never the octal the address parser would read).
TEST_F(TidewellDialogTest, ZeroPaddedOctetsMeanTheirDecimalValueEverywhere) {
  // Read as octal, 010 and 020 would be 8 and 16; the list shows them as 10 and 20.
  Open({MakeEntry(1, "P", "224.010.020.001")});
  EXPECT_EQ(Cell(0, 3), QStringLiteral("224.10.20.1"));
  ASSERT_TRUE(WaitForVersionOnAir(1));
  EXPECT_EQ(Air().back().addresses, (std::vector<std::string>{"224.10.20.1"}));
  ClickRow(0);
  // The form gets the same decimal form from the clicked row.
  EXPECT_EQ(Address()->Address(), QStringLiteral("224.10.20.1"));
  Set("nameEdit", QStringLiteral("P2"));
  Press("modifyButton");
  EXPECT_EQ(boxes_.Take().size(), 1u);  // the question
  // The modified line is written with the padding dropped.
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
  // Row 1 is channel 2 B, moved onto channel 1's address and port.
  SetAddress(QStringLiteral("224.1.1.1"));
  Press("modifyButton");
  seen = boxes_.Take();
  ASSERT_EQ(seen.size(), 1u);
  // Unlike Add, Modify onto an existing address is refused outright rather than asked.
  EXPECT_EQ(seen[0].text, QStringLiteral("Same program address:1::224.1.1.1:5000,Exist"));
  // Delete of the highlighted row takes it.
  ClickRow(0);
  // Clicking row 0 shows its stored address in decimal form.
  EXPECT_EQ(Address()->Address(), QStringLiteral("224.1.1.1"));
  Press("deleteButton");
  EXPECT_EQ(boxes_.Take().size(), 1u);
  // Only channel 2 is left, so the delete took the row with the padded address.
  EXPECT_EQ(NumbersShown(), (std::vector<int>{2}));
}

TEST_F(TidewellDialogTest, NumberFieldsRefuseAnythingButAnUnsignedWholeNumber) {
  struct Case {
    const char* field;
    const char* text;
    const char* message;
  };
  // A number field refuses text, an empty field, a sign and a fraction as not a whole number, and
  // range-checks the rest: 99999999999 and 3000000000 are both above 2^31 - 1, yet each is
  // reported as out of range.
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
    // Number gets a valid 5 unless it is the field under test, so only the case's field can be
    // wrong.
    if (std::string_view(c.field) != "numberEdit") Set("numberEdit", QStringLiteral("5"));
    Set(c.field, QLatin1String(c.text));
    Press("addButton");
    const auto seen = boxes_.Take();
    ASSERT_EQ(seen.size(), 1u) << c.text;
    EXPECT_EQ(seen[0].text, QLatin1String(c.message));
    EXPECT_EQ(Find<QLineEdit>(c.field)->text(), QLatin1String(c.text));  // to be corrected
    // A refused add leaves the file and the one row as they were.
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
  // Typed after the 1, this makes 1000, inside 10-60000, and the mark goes away.
  QTest::keyClicks(period, QStringLiteral("000"));
  EXPECT_TRUE(period->toolTip().isEmpty());
  EXPECT_EQ(FileText(), before);
  // Return stores 1000 as @freq:1000#, and the air moves to version 2.
  QTest::keyClick(period, Qt::Key_Return);
  EXPECT_NE(FileText().find("@freq:1000#"), std::string::npos);
  EXPECT_TRUE(WaitForVersionOnAir(2));
  // Leaving the field stores a typed value too; one version per value.
  period->selectAll();
  QTest::keyClicks(period, QStringLiteral("60000"));
  // 60000 is only typed so far: the file still holds 1000.
  EXPECT_NE(FileText().find("@freq:1000#"), std::string::npos);
  Find<QLineEdit>("nameEdit")->setFocus();
  // Moving the focus away stores the typed 60000 as version 3.
  EXPECT_NE(FileText().find("@freq:60000#"), std::string::npos);
  EXPECT_TRUE(WaitForVersionOnAir(3));
  // Versions 1, 2 and 3 only: each stored value makes one version, not each keystroke.
  std::set<int> versions;
  for (const auto& section : Air()) versions.insert(section.version);
  EXPECT_EQ(versions, (std::set<int>{1, 2, 3}));
  EXPECT_TRUE(boxes_.Take().empty());
  // Back to 1000 before the cases, which each expect the field to fall back to it.
  period->setFocus();
  period->selectAll();
  QTest::keyClicks(period, QStringLiteral("1000"));
  QTest::keyClick(period, Qt::Key_Return);

  // A period that would freeze the air is refused when the field is left.
  struct Case {
    const char* typed;
    const char* message;
  };
  // 4294967295 is the largest 32-bit unsigned value and 60001 is one past the top; an empty field
  // is named as not a number as well as out of range.
  const Case cases[] = {
      {"4294967295", "Send Rate(ms) should be 10-60000; it stays 1000."},
      {"60001", "Send Rate(ms) should be 10-60000; it stays 1000."},
      {"", "Please enter a positive whole number for Send Rate(ms): Send Rate(ms) should be "
           "10-60000; it stays 1000."},
  };
  for (const Case& c : cases) {
    period->setText(QLatin1String(c.typed));  // as pasted: one change
    // The change alone raises no box; only Return does.
    EXPECT_TRUE(boxes_.Take().empty());
    QTest::keyClick(period, Qt::Key_Return);
    const auto seen = boxes_.Take();
    ASSERT_EQ(seen.size(), 1u) << c.typed;
    EXPECT_EQ(seen[0].text, QLatin1String(c.message));
    // The field goes back to the stored 1000, and the file keeps it.
    EXPECT_EQ(period->text(), QStringLiteral("1000"));
    EXPECT_NE(FileText().find("@freq:1000#"), std::string::npos);
  }
}

// What is typed is what is stored and sent: keystrokes into the address,
// number and port fields, through Add, to the file and the air.
TEST_F(TidewellDialogTest, TypedFieldsAreStoredAndSentAsTyped) {
  Open({MakeEntry(1, "Old", "224.2.3.4")});
  Activate();
  // The '~' key, Ctrl+V, pastes this address.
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
      // Clicking row 0 puts the Old channel's name and address in the form, which the typed keys
      // then partly replace.
      ClickRow(0);
    } else {
      // Otherwise the address and name start empty, so the stored line has no name.
      Address()->Clear();
      Find<QLineEdit>("nameEdit")->clear();
    }
    TypeOver(Find<QLineEdit>("numberEdit"), QLatin1String(c.number));
    TypeOver(Find<QLineEdit>("portEdit"), QLatin1String(c.port));
    // Keys sends each key to whichever widget has the focus at that moment.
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
  // 128 Latin letters, or 64 Chinese characters at 2 bytes each, are one byte past the 127 the
  // file can hold.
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
  // Each case is tried through Add and through Modify; Add needs a number, while Modify takes its
  // fields from the clicked row.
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
      // Exactly one box, naming the field and what it cannot hold, and the file is unchanged.
      EXPECT_EQ(seen[0].text, QString::fromUtf8(c.message));
      EXPECT_EQ(FileText(), before) << c.message;
    }
  }
  // The longest name that fits, and Chinese stored as GBK bytes.
  Open({});
  Set("numberEdit", QStringLiteral("1"));
  // 127 bytes, the longest name accepted.
  Set("nameEdit", QString(127, QLatin1Char('n')));
  Press("addButton");
  Set("numberEdit", QStringLiteral("2"));
  // A second address, so the add raises no duplicate question.
  SetAddress(QStringLiteral("224.1.1.9"));
  Set("nameEdit", QStringLiteral("综合"));
  Press("addButton");
  EXPECT_TRUE(boxes_.Take().empty());
  EXPECT_NE(FileText().find("@mcast:1:" + std::string(127, 'n') + ":"), std::string::npos);
  // The Chinese name is stored as its GBK bytes and shown back as Unicode in the list.
  EXPECT_NE(FileText().find("@mcast:2:" + kGbkZonghe + ":224.1.1.9:"), std::string::npos);
  EXPECT_EQ(Cell(1, 2), QStringLiteral("综合"));
}

}  // namespace
}  // namespace tidewell::ui
