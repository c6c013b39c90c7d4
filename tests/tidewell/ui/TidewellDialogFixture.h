// The window tests' fixture: a TidewellDialog on a channel list in a
// temporary folder, sending into a recording sink, driven by keys and clicks.
// Shared by the TidewellDialog*Test sources.
#pragma once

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

using namespace std::chrono_literals;
using test::BoxAnswerer;
using test::SeenBox;
using test::MakeEntry;
using test::kWaitMs;

inline const std::string kGbkZonghe = "\xD7\xDB\xBA\xCF";  // "综合"

// Each test gets a fresh dialog on a config.txt in its own temporary folder; its broadcast sink
// forwards every datagram into air_, which Air() reads back as sections, and boxes_ answers and
// records the message boxes.
class TidewellDialogTest : public testing::Test {
 protected:
  // Clears the settings stored under this organization and application, so a value left by an
  // earlier run cannot change the window.
  void SetUp() override { QSettings(QStringLiteral("Kestrion"), QStringLiteral("IPTV")).clear(); }
  // Destroys the dialog while the members its callbacks capture are still alive.
  void TearDown() override { dialog_.reset(); }

  std::string Config() const { return dir_.File("config.txt"); }
  std::string FileText() const { return test::ReadFile(Config()); }

  // Writes the list with a 20 ms period, version 0 and ordering on by default, then opens the
  // window on it.
  void Open(const std::vector<ChannelEntry>& entries, int version = 0, int index = 1,
            int freq = 20) {
    test::WriteFile(Config(), test::ChannelListText(entries, freq, version, index));
    Open();
  }
  void Open() {
    TidewellWindowSetup setup;
    setup.configPath = Config();
    setup.listAdapters = [this] { return adapters_; };
    // Records the local address the dialog binds to in boundTo_; the factory it returns counts
    // each sink it opens in socketsOpened_.
    setup.makeBroadcastSink = [this](std::uint32_t local) -> BroadcastSinkFactory {
      boundTo_ = local;
      return [this] {
        ++socketsOpened_;
        return BroadcastSink{std::make_unique<test::ForwardingSink>(air_), {}};
      };
    };
    // No pause between packets, so sections reach air_ as soon as they are sent.
    setup.loopOptions.packetPause = 0ms;
    dialog_ = std::make_unique<TidewellDialog>(std::move(setup));
    dialog_->show();
  }

  template <class T>
  T* Find(const char* name) {
    T* widget = dialog_->findChild<T*>(QLatin1String(name));
    // A missing widget fails the test and comes back as null.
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
    // Clicks the centre of the row's column 2 cell, the name column.
    const QRect rect = list->visualRect(list->model()->index(row, 2));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
  }
  int Rows() { return List()->rowCount(); }
  // Keys as a keyboard sends them, each to the field that has the focus:
  // '<' is Backspace, '^' Ctrl+A, '~' Ctrl+V; the rest as typed.
  void Keys(const QString& keys) {
    // Each key goes to whatever has the focus at that moment, so a field that passes the focus on
    // gets only its own keys.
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
    // Ctrl+A first selects all, so the keys replace the old text.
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
    // Column 1 holds the channel number.
    for (int r = 0; r < Rows(); ++r) numbers.push_back(Cell(r, 1).toInt());
    return numbers;
  }

  // The sections sent since the datagram numbered `airStart_`.
  std::vector<test::AirSection> Air() {
    auto datagrams = air_.Datagrams();
    // The start is clamped to the count, so an airStart_ past the end gives no sections instead of
    // erasing out of range.
    datagrams.erase(datagrams.begin(),
                    datagrams.begin() + static_cast<std::ptrdiff_t>(
                                            std::min(airStart_, datagrams.size())));
    return test::SectionsOnAir(datagrams);
  }
  // Waits until the newest section on the air carries `version`.
  bool WaitForVersionOnAir(int version) {
    // Polls Air() until the newest section matches or kWaitMs runs out.
    return QTest::qWaitFor(
        [&] {
          const auto sections = Air();
          return !sections.empty() && sections.back().version == version;
        },
        kWaitMs);
  }
  int VersionOnAir() {
    const auto sections = Air();
    // -1 when nothing has been sent.
    return sections.empty() ? -1 : sections.back().version;
  }

  testsupport::TempDir dir_{"tidewell_ui"};
  QStringList adapters_;
  // Holds 0xFFFFFFFF until makeBroadcastSink runs.
  std::uint32_t boundTo_ = 0xFFFFFFFFu;
  std::atomic<int> socketsOpened_{0};
  // Datagrams before this index are left out of Air(); 0 keeps every one.
  std::size_t airStart_ = 0;
  sink::RecordingSink air_;
  BoxAnswerer boxes_;
  std::unique_ptr<TidewellDialog> dialog_;
};


}  // namespace tidewell::ui
