// The channel list window: start, the air, the panes, the menu and the
// sending adapter.
#include "tests/tidewell/ui/TidewellDialogFixture.h"

namespace tidewell::ui {
namespace {

TEST_F(TidewellDialogTest, StartShowsTheFileAndPutsItOnTheAir) {
  ChannelEntry hd = MakeEntry(102, "CCTV-1 " + kGbkZonghe, "224.1.1.6");
  hd.remark = "city";
  hd.group = 4;
  hd.hd = 1;
  // A slow period: the log lines are read before the 20-line rule empties the pane.
  Open({MakeEntry(101, "News"), hd}, 3, 1, 200);

  // The expected title is fixed text: it does not follow the file or the channels opened.
  EXPECT_EQ(dialog_->windowTitle(), QStringLiteral("Ravendel_QLM_3300_Edit_V3.12"));
  const char* headings[] = {"NO.",  "Number", "Name",  "Multicast",
                            "Port", "Remark", "Group", "is HD"};
  const int widths[] = {25, 50, 220, 110, 60, 100, 50, 80};
  ASSERT_EQ(List()->columnCount(), 8);
  // Every header and width is checked, but column 0 only against a lower bound, because its width
  // grows to fit "300" in whatever font the list uses, while the other seven must match exactly.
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
  // The edit fields start from fixed defaults, not from the first row of the list.
  EXPECT_EQ(Find<QLineEdit>("nameEdit")->text(), QStringLiteral("Name"));
  EXPECT_EQ(Address()->Address(), QStringLiteral("224.2.2.1"));
  EXPECT_EQ(Find<QLineEdit>("portEdit")->text(), QStringLiteral("10001"));
  EXPECT_EQ(Find<QLineEdit>("groupEdit")->text(), QStringLiteral("0"));
  EXPECT_FALSE(Find<QCheckBox>("hdBox")->isChecked());
  // The period field shows the 200 ms passed to Open, written into the file as its @freq value.
  EXPECT_EQ(Find<QLineEdit>("periodEdit")->text(), QStringLiteral("200"));
  EXPECT_TRUE(Find<QCheckBox>("orderBox")->isChecked());
  EXPECT_EQ(Find<QPushButton>("stopPrintButton")->text(), QStringLiteral("Stop Print"));

  // The start raised the update: the version advances before the first
  // build, so every section on the air carries the next one.
  ASSERT_TRUE(WaitForVersionOnAir(4));
  // Take one snapshot, so that front and back describe the same set of sections while the loop
  // keeps sending.
  const auto air = Air();
  EXPECT_EQ(air.front().version, 4);
  EXPECT_EQ(air.back().programs, (std::vector<int>{101, 102}));
  EXPECT_EQ(air.back().names[1], "CCTV-1 " + kGbkZonghe);

  auto* log = Find<QPlainTextEdit>("logPane");
  // Wait for more than two blocks, so that the first line is complete before its start and end are
  // compared.
  ASSERT_TRUE(QTest::qWaitFor([&] { return log->blockCount() > 2; }, kWaitMs));
  EXPECT_TRUE(
      log->toPlainText().startsWith(QStringLiteral("play list:update,section(04):1,0,len:")))
      << log->toPlainText().toStdString();
  EXPECT_TRUE(
      log->toPlainText().section(QLatin1Char('\n'), 0, 0).endsWith(QStringLiteral("sent:0,")));
  EXPECT_TRUE(boxes_.Seen().empty());
  // Polled, because the status line is refreshed from the send loop; only the prefix is compared,
  // since the sent count keeps rising.
  EXPECT_TRUE(QTest::qWaitFor([&] { return StatusLine().startsWith(QStringLiteral("On air: version 4, 1 section, 2 of 2 channels, sent ")); }, kWaitMs))
      << StatusLine().toStdString();
  EXPECT_TRUE(Notices().isEmpty());
}

// Every rejected edit must show exactly one box with the exact message, and must leave both the
// shown numbers and the file bytes unchanged.
TEST_F(TidewellDialogTest, EveryFailureMessageLeavesTableAndFileAsTheyWere) {
  struct Case {
    const char* button;
    int clickRow;  // -1: none
    const char* number;
    const char* address;  // empty: blank control
    const char* port;
    const char* message;
  };
  // Add rejects 0 and 65536 on either side of 1-65535, and 3000000000, too large for a 32-bit int,
  // gets the same message rather than wrapping. Modify words a zero port or number as "empty"
  // instead. Its duplicate case keeps 102 but takes channel 101's address and port.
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
    // Reopened for each case, so an edit that wrongly got through in one case cannot carry into
    // the next, and `before` is read from the fresh file.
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

TEST_F(TidewellDialogTest, EveryChangeAdvancesTheVersionOnTheAir) {
  Open({MakeEntry(1, "A", "224.1.1.5"), MakeEntry(2, "B", "224.1.1.6")});
  // Each change below must raise the version on the air by exactly one, starting from the first
  // version seen.
  int version = 1;
  ASSERT_TRUE(WaitForVersionOnAir(version));
  // The steps run in array order and depend on each other; for example, modify's row 2 is the
  // channel that add just created.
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
         // Row 0 is channel 1, so the list ends as 2 and 3. The delete question is expected and
         // filtered out below.
         ClickRow(0);
         Press("deleteButton");
       }},
      {"order",
       [&] { QTest::mouseClick(Find<QCheckBox>("orderBox"), Qt::LeftButton, {}, QPoint(4, 4)); }},
      {"period",
       [&] {
         QLineEdit* period = Find<QLineEdit>("periodEdit");
         period->setFocus();
         // Move the cursor to the end without selecting, so the typed digit is appended instead of
         // replacing the text.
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
    // Only the delete and replace questions are allowed; any other box fails the step it came
    // from.
    for (const auto& box : boxes_.Take())
      if (!box.text.startsWith(QStringLiteral("Delete channel")) &&
          !box.text.startsWith(QStringLiteral("Replace channel")))
        ADD_FAILURE() << name << ": " << box.text.toStdString();
  }
  EXPECT_EQ(Air().back().programs, (std::vector<int>{2, 3}));
  // The names on the air are raw bytes, so the test searches inside them instead of comparing them
  // whole.
  EXPECT_NE(Air().back().names.back().find("C2"), std::string::npos);
}

TEST_F(TidewellDialogTest, StopPrintDropsLinesAndClearEmptiesThePane) {
  Open({MakeEntry(1, "A")});
  auto* log = Find<QPlainTextEdit>("logPane");
  QPushButton* stop = Find<QPushButton>("stopPrintButton");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !log->toPlainText().isEmpty(); }, kWaitMs));
  Press("clearButton");
  EXPECT_TRUE(log->toPlainText().isEmpty());

  // Pressing the button toggles printing: the label reads "Stop" while lines are dropped and
  // "Running" once they flow again.
  Press("stopPrintButton");
  EXPECT_EQ(stop->text(), QStringLiteral("Stop"));
  // Wait through more than five sends with printing off; the zero wait lets queued lines arrive
  // before the pane is checked to be still empty.
  const std::size_t sent = air_.Datagrams().size();
  ASSERT_TRUE(QTest::qWaitFor([&] { return air_.Datagrams().size() > sent + 5; }, kWaitMs));
  QTest::qWait(0);
  EXPECT_TRUE(log->toPlainText().isEmpty());

  Press("stopPrintButton");
  EXPECT_EQ(stop->text(), QStringLiteral("Running"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !log->toPlainText().isEmpty(); }, kWaitMs));
  // The pane keeps at most 20 lines, however many the loop has produced.
  EXPECT_LE(log->blockCount(), 20);
}

TEST_F(TidewellDialogTest, AdapterChoiceIsStoredAndTakesEffectAtTheNextStart) {
  // The two adapters plus "Default" give the three entries checked below.
  adapters_ = {QStringLiteral("10.1.2.3"), QStringLiteral("10.9.9.9")};
  Open({});
  auto* box = Find<QComboBox>("adapterBox");
  ASSERT_EQ(box->count(), 3);
  EXPECT_EQ(box->currentText(), QStringLiteral("Default"));
  EXPECT_EQ(boundTo_, sink::kAnyAddress);

  box->setFocus();
  // Key Down selects the first adapter; it is stored in the settings under "eth" at once, but the
  // socket is bound only at the next Open.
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
  // The stored address is not among the listed adapters, so the box falls back to Default and the
  // socket binds to any address.
  Open();
  EXPECT_EQ(Find<QComboBox>("adapterBox")->currentText(), QStringLiteral("Default"));
  EXPECT_EQ(boundTo_, sink::kAnyAddress);
}

TEST_F(TidewellDialogTest, AboutFromTheContextMenuAndF1) {
  Open({});
  dialog_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(dialog_.get()));
  // F1 and the context menu's About item must show the same box text.
  QTest::keyClick(dialog_.get(), Qt::Key_F1);
  auto seen = boxes_.Take();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].title, QStringLiteral("About Tidewell"));
  EXPECT_EQ(seen[0].text, QStringLiteral("Tidewell 1.1 Version"));

  // Queue the menu choice before the event is sent, so the menu finds its answer as soon as it
  // opens.
  boxes_.QueueMenuAction(QStringLiteral("&About Tidewell..."));
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                          dialog_->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(dialog_.get(), &event);
  ASSERT_TRUE(QTest::qWaitFor([&] { return boxes_.Seen().size() >= 2; }, kWaitMs));
  seen = boxes_.Take();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].text, QStringLiteral("Tidewell 1.1 Version"));
}

TEST_F(TidewellDialogTest, ChannelsThatDoNotFitAreMarkedAndCounted) {
  std::vector<ChannelEntry> entries;
  // 298 channels with 8-byte names from "name1000" up, spread over the 224.1.0.x and 224.1.1.x
  // addresses.
  for (int i = 0; i < 298; ++i)
    entries.push_back(MakeEntry(i + 1, "name" + std::to_string(1000 + i),
                                "224.1." + std::to_string(i / 200) + "." + std::to_string(i % 200)));
  Open(entries, 4);
  ASSERT_EQ(Rows(), 298);
  // Six sections carry 240 channels of 8-byte names; rows 241 on are grey.
  EXPECT_TRUE(List()->item(239, 2)->toolTip().isEmpty());
  EXPECT_NE(List()->item(240, 2)->foreground().color(), List()->item(239, 2)->foreground().color());
  EXPECT_TRUE(List()->item(297, 0)->toolTip().startsWith(QStringLiteral("Not on the air")));
  // 298 minus the 240 that fit leaves 58 off the air.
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
  // The add brings the list to 299 channels with still 240 fitting; port 10001 is the field's
  // default, which the test never set.
  EXPECT_EQ(seen[0].text, QStringLiteral("Channel 9999 lastname (224.9.9.9:10001) is added, but it "
                                         "will not go on the air: the six sections are full (240 "
                                         "of 299 channels fit)."));
  // The add is a change of its own, so version 5 becomes version 6.
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        return StatusLine().startsWith(
            QStringLiteral("On air: version 6, 6 sections, 240 of 299 channels, sent "));
      },
      kWaitMs))
      << StatusLine().toStdString();
  // The notice stays while Stop Print is on, until dismissed.
  Press("stopPrintButton");
  // The notice survives Stop Print and goes only when dismissed.
  EXPECT_EQ(Notices().size(), 1);
  Press("dismissButton");
  EXPECT_TRUE(Notices().isEmpty());
}

// A window that only edits beside the headless sender says what that process
// sends, from the status it publishes, and when it stops.
TEST_F(TidewellDialogTest, AnEditorBesideTheServiceShowsWhatTheServiceSends) {
  test::WriteFile(Config(), test::ChannelListText({MakeEntry(1, "A"), MakeEntry(2, "B")}));
  // The headless process reads the same config file and publishes its status into the data
  // directory.
  testsupport::ChildProcess service(TIDEWELL_BINARY, {"--headless", "--data-dir", dir_.Path()});
  ASSERT_TRUE(service.Started());
  const QString sentBy = QStringLiteral("Sent by process %1: on air: version ").arg(service.Pid());
  // The editor is created only once the status file exists, so its first read already finds the
  // status it reports.
  ASSERT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(dir_.File(".tidewell.status")); }, kWaitMs));
  TidewellWindowSetup setup;
  setup.configPath = Config();
  setup.listAdapters = [] { return QStringList{}; };
  // No sink factory is set here: the window only edits, and takes its status line from the other
  // process.
  setup.editingOnly = "editing; the stream is sent by process " + std::to_string(service.Pid());
  dialog_ = std::make_unique<TidewellDialog>(std::move(setup));
  dialog_->show();
  EXPECT_TRUE(QTest::qWaitFor([&] { return StatusLine().startsWith(sentBy); }, kWaitMs)) << StatusLine().toStdString();
  // Two channels at the default 20 ms period, as written by ChannelListText.
  EXPECT_TRUE(StatusLine().endsWith(QStringLiteral("2 of 2 channels, every 20 ms"))) << StatusLine().toStdString();
  service.Signal(SIGTERM);
  // SIGTERM must end the service with exit code 0.
  EXPECT_EQ(service.WaitExit(std::chrono::milliseconds(kWaitMs)), 0);
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        // After the exit, the status line names the stopped process by its id.
        return StatusLine() ==
               QStringLiteral("The sending process %1 stopped: nothing is being sent").arg(service.Pid());
      },
      kWaitMs))
      << StatusLine().toStdString();
}

}  // namespace
}  // namespace tidewell::ui
