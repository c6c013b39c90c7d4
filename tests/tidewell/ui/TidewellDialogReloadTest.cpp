// The channel list window across reloads, files it cannot load, closing
// and a fresh install.
#include "tests/tidewell/ui/TidewellDialogFixture.h"

namespace tidewell::ui {
namespace {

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

}  // namespace
}  // namespace tidewell::ui
