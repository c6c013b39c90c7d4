#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QDialog>
#include <QStringList>
#include <QTimer>

#include "tidewell/BroadcastLoop.h"
#include "tidewell/ChannelEdit.h"
#include "tidewell/ChannelEntry.h"
#include "tidewell/ChannelListStore.h"
#include "tidewell/ChannelTable.h"
#include "tidewell/LocalClock.h"
#include "tidewell/ui/TidewellLayout.h"
#include "common/ui/uikit/QueuedLineSink.h"

class QContextMenuEvent;

namespace tidewell::ui {

constexpr const char* kApplicationName = "Tidewell";

// What the window is started with. The defaults are the real machine; tests
// give fakes.
struct TidewellWindowSetup {
  std::string configPath;
  // The addresses the adapter box offers after "Default".
  std::function<QStringList()> listAdapters;
  // The broadcast socket for the sending adapter (network order, 0 = any),
  // made afresh at every start of the loop; GroupSocketFactory by default.
  std::function<BroadcastSinkFactory(std::uint32_t adapterAddress)> makeBroadcastSink;
  std::function<std::unique_ptr<LocalClock>()> makeClock;
  BroadcastOptions loopOptions;
  // Not empty when another process broadcasts the file: the window then
  // only edits, shows this in its caption and log pane, and sends nothing.
  std::string editingOnly;
};

// The channel list window: keeps the channel table by hand while the
// broadcast thread keeps it on the air. The checks live in ChannelEdit, the
// file rules in ChannelListFile and ChannelListStore; the window reads its
// fields, asks, and forwards.
class TidewellDialog : public QDialog {
  Q_OBJECT

 public:
  explicit TidewellDialog(TidewellWindowSetup setup, QWidget* parent = nullptr);
  ~TidewellDialog() override;

  // The status line's refresh interval.
  static constexpr int kStatusRefreshMs = 250;

 public slots:
  void ReadConfigAgain();
  // SIGTERM: closes any open message box and the window, and ends the run.
  void Terminate();
  void done(int result) override;

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void StartBroadcast();
  void StopBroadcast();

  // Loads the file; a partial read is put on the air only when the operator
  // says so. True when the table now holds what the file holds.
  bool LoadAndShow();
  // Shows the table (selecting `select` when given) and, with `save`,
  // writes the file.
  void RefreshChannelList(bool save, const std::optional<ChannelEntry>& select = std::nullopt);
  void SaveTable(const ChannelList& list);
  void RefreshStatusLine();

  // Reads the file again when that was asked while a question was open, once none is.
  void RunPendingReread();
  struct PendingRereadAfter {
    TidewellDialog& dialog;
    ~PendingRereadAfter() { dialog.RunPendingReread(); }
  };
  // False, having said why, while the table is not what the file holds.
  bool MayEdit();
  // Where `entry` is in the table now.
  std::optional<std::size_t> FindEntry(const ChannelEntry& entry) const;
  // Tells the operator when an edit left `entry`, or channels it pushed
  // down, off the air.
  void SayIfNotOnAir(const ChannelEntry& entry, const QString& done, std::size_t offBefore);

  void OnRowSelected();
  void OnAdd();
  void OnDelete();
  void OnModify();
  void OnOrderByNumber();
  void OnSendPeriodEdited();
  void OnSendPeriodFinished();
  void OnForceUpdate();
  void OnStopPrint();
  void ShowAbout();

  // The highlighted row, if any.
  std::optional<std::size_t> HighlightedRow() const;
  // Reads the form; shows why not when it cannot.
  std::optional<ChannelForm> ReadForm();
  void ShowMessage(const QString& text);
  // An OK/Cancel question with Cancel as default; true for OK.
  bool Ask(const QString& text);

  TidewellWindowSetup setup_;
  TidewellWidgets w_;
  ChannelTable table_;
  ChannelListStore store_;
  files::SentRecord sentRecord_;
  std::unique_ptr<LocalClock> clock_;
  uikit::QueuedLineSink log_;
  std::unique_ptr<BroadcastLoop> loop_;
  std::uint32_t sendingAdapter_ = 0;
  std::vector<ChannelEntry> shown_;  // the rows of the list
  QTimer statusTimer_;
  bool filling_ = false;
  int questionsOpen_ = 0;      // questions that name a channel, or the partial load's
  bool rereadPending_ = false;  // a read again was asked while one was open
  bool terminating_ = false;
};

}  // namespace tidewell::ui
