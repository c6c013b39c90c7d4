#pragma once

class QCheckBox;
class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace tidewell::ui {

class Ipv4AddressEdit;
class LogPane;
class NoticePane;

// The columns of the channel list.
enum ColumnIndex {
  kRowColumn,
  kNumberColumn,
  kNameColumn,
  kAddressColumn,
  kPortColumn,
  kRemarkColumn,
  kGroupColumn,
  kHdColumn,
  kColumnCount
};

// The controls of the channel list window, owned by the dialog.
struct TidewellWidgets {
  QLineEdit* numberEdit = nullptr;
  QLineEdit* nameEdit = nullptr;
  QPushButton* addButton = nullptr;
  QPushButton* deleteButton = nullptr;
  QPushButton* modifyButton = nullptr;
  QCheckBox* orderBox = nullptr;
  Ipv4AddressEdit* addressEdit = nullptr;
  QLineEdit* portEdit = nullptr;
  QLineEdit* remarkEdit = nullptr;
  QCheckBox* hdBox = nullptr;
  QLineEdit* groupEdit = nullptr;
  QLineEdit* periodEdit = nullptr;
  QPushButton* reloadButton = nullptr;
  QComboBox* adapterBox = nullptr;
  QPushButton* forceButton = nullptr;
  QTableWidget* list = nullptr;
  QLabel* statusLine = nullptr;  // what is on the air, under the list
  NoticePane* notices = nullptr;
  LogPane* logPane = nullptr;
  QPushButton* exitButton = nullptr;
  QPushButton* stopPrintButton = nullptr;
  QPushButton* clearButton = nullptr;
};

// Lays the controls out in `dialog` with their English texts and start values.
TidewellWidgets BuildTidewellWidgets(QDialog* dialog);

}  // namespace tidewell::ui
