/*
 * Tests SetBoundedText, which keeps a QMessageBox short enough for the screen. Up to
 * kMaxMessageLines lines are shown as given with no detailed text. A longer message shows that
 * many lines plus a summary line pointing at Show Details. The full text goes into the detailed
 * text, and an optional suffix follows the summary in the visible text only.
 */
#include "common/ui/uikit/BoundedMessage.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QStringList>

namespace uikit {
namespace {

QString Lines(int count) {
  QStringList lines;
  for (int i = 1; i <= count; ++i) lines << QStringLiteral("config.txt:%1: unknown key").arg(i);
  return lines.join(QLatin1Char('\n'));
}

TEST(BoundedMessageTest, AMessageOfManyLinesStillFitsTheScreen) {
  struct Row {
    int lines;
    int shownLines;  // in the box itself
    bool details;
  };
  // 300 lines leave the box with kMaxMessageLines lines and one summary line; the expected "280
  // more lines" puts kMaxMessageLines at 20 here.
  const Row rows[] = {{1, 1, false}, {kMaxMessageLines, kMaxMessageLines, false}, {300, kMaxMessageLines + 1, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.lines);
    QMessageBox box(QMessageBox::Warning, "Plakor", QString(), QMessageBox::Ok);
    const QString text = Lines(row.lines);
    SetBoundedText(box, text);
    // The visible line count is the number of newlines plus one.
    EXPECT_EQ(box.text().count(QLatin1Char('\n')) + 1, row.shownLines);
    EXPECT_EQ(box.detailedText(), row.details ? text : QString());
    if (row.details) {
      EXPECT_TRUE(box.text().endsWith("... and 280 more lines (Show Details...)"));
    }
    // What the operator sees, OK button included, fits the screen.
    EXPECT_LT(box.sizeHint().height(), QGuiApplication::primaryScreen()->availableGeometry().height());
  }
}

TEST(BoundedMessageTest, TheQuestionAfterALongListStaysInView) {
  QMessageBox box(QMessageBox::Warning, "Tidewell", QString(), QMessageBox::Yes | QMessageBox::No);
  SetBoundedText(box, Lines(300), "\n\nLoad the good records?");
  EXPECT_TRUE(box.text().endsWith("(Show Details...)\n\nLoad the good records?"));
  // The suffix appears only after the summary line in the visible text; the detailed text holds
  // the 300 lines alone.
  EXPECT_EQ(box.detailedText(), Lines(300));
}

}  // namespace
}  // namespace uikit
