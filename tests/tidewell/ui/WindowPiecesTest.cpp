/*
 * Checks two window widgets on their own, outside the program: the log pane's line limit and its
 * pause, and the four-field address control's reading, writing and keyboard movement between
 * fields.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include "tidewell/ui/Ipv4AddressEdit.h"
#include "tidewell/ui/LogPane.h"

namespace tidewell::ui {
namespace {

TEST(LogPaneTest, EmptiesAsThe20thLineArrivesAndDropsLinesWhileStopped) {
  LogPane pane;
  for (int i = 1; i <= 19; ++i) pane.AppendLog(QStringLiteral("line %1\r\n").arg(i));
  // 19 lines and the empty line after the last break: 20, the most it holds.
  EXPECT_EQ(pane.blockCount(), 20);
  EXPECT_TRUE(pane.toPlainText().startsWith(QStringLiteral("line 1\nline 2\n")));
  pane.AppendLog(QStringLiteral("line 20\r\n"));
  EXPECT_TRUE(pane.toPlainText().isEmpty());
  pane.AppendLog(QStringLiteral("line 21\r\n"));
  // Stored breaks are plain newlines; the carriage returns in the input do not show.
  EXPECT_EQ(pane.toPlainText(), QStringLiteral("line 21\n"));

  pane.SetPrinting(false);
  // Lines sent while printing is off are dropped, not held for later.
  pane.AppendLog(QStringLiteral("dropped\r\n"));
  pane.SetPrinting(true);
  pane.AppendLog(QStringLiteral("line 22\r\n"));
  EXPECT_EQ(pane.toPlainText(), QStringLiteral("line 21\nline 22\n"));
}

TEST(Ipv4AddressEditTest, BlankPartlyFilledAndShownForms) {
  Ipv4AddressEdit edit;
  EXPECT_TRUE(edit.IsBlank());
  edit.Octet(0)->setText(QStringLiteral("224"));
  edit.Octet(3)->setText(QStringLiteral("7"));
  EXPECT_FALSE(edit.IsBlank());
  // Octets left untouched read as 0 in the address, yet setting any one octet makes the control
  // not blank.
  EXPECT_EQ(edit.Address(), QStringLiteral("224.0.0.7"));

  struct Case {
    const char* text;
    const char* shown;  // empty: the control is blank
  };
  const Case cases[] = {
      {"224.1.1.5", "224.1.1.5"},
      {"224.001.001.001", "224.1.1.1"},  // fields read as decimal numbers
      {"0xE0.1.1.9", "224.1.1.9"},       // other forms the file reader takes
      {"224.1.9", "224.1.0.9"},
      {"not an address", ""},
  };
  for (const Case& c : cases) {
    edit.SetAddress(QString::fromLatin1(c.text));
    if (*c.shown == '\0') {
      EXPECT_TRUE(edit.IsBlank()) << c.text;
    } else {
      EXPECT_EQ(edit.Address(), QString::fromLatin1(c.shown)) << c.text;
    }
  }
}

TEST(Ipv4AddressEditTest, TypingMovesAlongTheOctets) {
  Ipv4AddressEdit edit;
  edit.show();
  edit.activateWindow();
  // Focus and typed keys need the window to be active, so the test waits for that first.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&edit));
  edit.Octet(0)->setFocus();
  QTest::keyClicks(edit.Octet(0), QStringLiteral("224"));  // a full field moves on
  // Focus has moved by now, so the next keys go to whichever octet holds it; here the dot ends the
  // second field.
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("1."));
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("999"));  // above 255
  // 999 is held to 255, and the last octet, never typed, reads as 0.
  EXPECT_EQ(edit.Address(), QStringLiteral("224.1.255.0"));
}

}  // namespace
}  // namespace tidewell::ui
