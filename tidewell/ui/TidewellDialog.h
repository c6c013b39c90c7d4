#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QDialog>
#include <QStringList>

#include "tidewell/BroadcastLoop.h"
#include "tidewell/ChannelEntry.h"
#include "tidewell/ChannelTable.h"
#include "tidewell/LocalClock.h"
#include "uikit/QueuedLineSink.h"

class QCheckBox;
class QComboBox;
class QContextMenuEvent;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace tidewell::ui {

class Ipv4AddressEdit;
class LogPane;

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
// broadcast thread keeps it on the air. Every change is saved to the
// channel list file at once and raises the update request, so the boxes see
// a new table version.
class TidewellDialog : public QDialog {
  Q_OBJECT

 public:
  explicit TidewellDialog(TidewellWindowSetup setup, QWidget* parent = nullptr);
  ~TidewellDialog() override;

 public slots:
  void ReloadConfig();
  void done(int result) override;

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void BuildControls();
  void FillAdapterList();
  void StartBroadcast();
  void StopBroadcast();

  // Loads the channel list file into the table (one change) and shows the
  // table; a file that cannot be loaded leaves the table as it was. The
  // file's version is taken only while nothing is on the air. True when
  // the file was loaded.
  bool LoadAndShow();
  // Shows the table and writes the settings into the controls; with `save`
  // writes the channel list file.
  void RefreshChannelList(bool save);
  void AppendLog(const QString& line);

  void OnRowSelected();
  void OnAdd();
  void OnDelete();
  void OnModify();
  void OnOrderByNumber();
  void OnSendPeriodEdited();
  void OnForceUpdate();
  void OnStopPrint();
  void OnAdapterChosen(int index);
  void ShowAbout();

  // Reads a number field; refuses anything but an unsigned whole number up
  // to `max` with a message, putting the field back to `value`.
  bool ReadNumber(QLineEdit* field, const QString& label, std::uint32_t& value, std::uint32_t max);
  // Reads the number fields (program number, port, group, send period) and
  // the HD box into the window's values; false when one was refused.
  bool ReadForm();
  // The entry the fields spell; false (with a message) when a text cannot
  // be stored in the file.
  bool EntryFromFields(ChannelEntry& entry);
  void WriteFields();
  // The table position of the channel last clicked, found again by its
  // content when the table changed under it.
  std::optional<std::size_t> RememberedRow(const std::vector<ChannelEntry>& entries) const;
  void ShowMessage(const QString& text);
  // Shows `message` when `refused`; returns `refused`.
  bool Refuse(bool refused, const QString& message);

  TidewellWindowSetup setup_;
  ChannelTable table_;
  std::unique_ptr<LocalClock> clock_;
  uikit::QueuedLineSink log_;
  std::unique_ptr<BroadcastLoop> loop_;
  std::uint32_t sendingAdapter_ = 0;

  // The values of the input fields.
  std::uint32_t number_ = 0;
  std::uint32_t port_ = 10001;
  std::uint32_t group_ = 0;
  std::uint32_t sendPeriodMs_ = 10;
  std::vector<ChannelEntry> shown_;           // the rows of the list
  std::optional<ChannelEntry> clickedEntry_;  // the channel last clicked
  std::optional<std::size_t> clickedRow_;     // and its row then
  bool filling_ = false;

  QLineEdit* numberEdit_ = nullptr;
  QLineEdit* nameEdit_ = nullptr;
  QPushButton* addButton_ = nullptr;
  QPushButton* deleteButton_ = nullptr;
  QPushButton* modifyButton_ = nullptr;
  QCheckBox* orderBox_ = nullptr;
  Ipv4AddressEdit* addressEdit_ = nullptr;
  QLineEdit* portEdit_ = nullptr;
  QLineEdit* remarkEdit_ = nullptr;
  QCheckBox* hdBox_ = nullptr;
  QLineEdit* groupEdit_ = nullptr;
  QLineEdit* periodEdit_ = nullptr;
  QPushButton* reloadButton_ = nullptr;
  QComboBox* adapterBox_ = nullptr;
  QPushButton* forceButton_ = nullptr;
  QTableWidget* list_ = nullptr;
  LogPane* logPane_ = nullptr;
  QPushButton* exitButton_ = nullptr;
  QPushButton* stopPrintButton_ = nullptr;
  QPushButton* clearButton_ = nullptr;
};

}  // namespace tidewell::ui
