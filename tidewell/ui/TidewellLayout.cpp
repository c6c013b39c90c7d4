/*
 * Builds every control of the channel list window inside the dialog and returns non-owning
 * pointers to them in a TidewellWidgets, each control parented to the dialog or its group box so
 * Qt deletes them with the dialog. The layout runs top to bottom: a "Program List" group holding
 * two rows of fields, the table with a status line under it and a settings column to its right;
 * then the notice pane; then the log pane with three buttons beside it. Widths and heights come
 * from font metrics, so they follow the font in use. The function installs the dialog's top
 * layout, so it expects a dialog that has no layout yet.
 */
#include "tidewell/ui/TidewellLayout.h"

#include "tidewell/ChannelList.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include "tidewell/ui/Ipv4AddressEdit.h"
#include "tidewell/ui/LogPane.h"
#include "tidewell/ui/NoticePane.h"

namespace tidewell::ui {
namespace {

// Start values of the fields.
constexpr const char* kStartName = "Name";
// Written into the address edit through SetAddress as the last step of BuildTidewellWidgets, after
// every control exists.
constexpr const char* kStartAddress = "224.2.2.1";

// One table column: its header text and its starting width in pixels.
struct Column {
  const char* heading;
  int width;
};
// Entries must stay in ColumnIndex order, since column i takes kColumns[i]; the static_assert
// below checks only the count, not the order.
constexpr Column kColumns[] = {
    {"NO.", 25},  {"Number", 50},  {"Name", 220}, {"Multicast", 110},
    {"Port", 60}, {"Remark", 100}, {"Group", 50}, {"is HD", 80},
};
// Fails the build if a column is added to ColumnIndex without an entry here, or the reverse.
static_assert(std::size(kColumns) == kColumnCount);
constexpr int kCellPaddingPx = 12;  // the style's margins on both sides of a cell's text

// Log pane height in text lines, as tall as the three buttons beside it.
constexpr int kLogPaneLines = 6;

// The object name lets other code find the control with findChild, as the screenshot program does
// by name for the list, status line and log pane.
QPushButton* MakeButton(const QString& text, const char* name, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(QLatin1String(name));
  // Enter in a field must not press a button (Exit would end the broadcast).
  button->setAutoDefault(false);
  return button;
}

// The width is fixed to widthChars digit widths plus 12 pixels, so an edit does not stretch with
// the window; for example, a 7-pixel digit and 6 chars give 54 pixels.
QLineEdit* MakeEdit(const char* name, int widthChars, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QLatin1String(name));
  edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QLatin1Char('0')) * widthChars + 12);
  return edit;
}

}  // namespace

TidewellWidgets BuildTidewellWidgets(QDialog* dialog) {
  TidewellWidgets w;
  // The dialog as a plain QWidget, used as the parent for controls that sit outside the group box.
  QWidget* self = dialog;
  auto* top = new QVBoxLayout(dialog);

  auto* programList = new QGroupBox(QStringLiteral("Program List"), self);
  top->addWidget(programList);
  auto* groupLayout = new QVBoxLayout(programList);

  // First row: number, name, the three buttons and the order box.
  auto* row1 = new QHBoxLayout;
  groupLayout->addLayout(row1);
  w.numberEdit = MakeEdit("numberEdit", 6, programList);
  w.nameEdit = MakeEdit("nameEdit", 18, programList);
  w.addButton = MakeButton(QStringLiteral("Add"), "addButton", programList);
  w.deleteButton = MakeButton(QStringLiteral("Delete"), "deleteButton", programList);
  w.modifyButton = MakeButton(QStringLiteral("Modify"), "modifyButton", programList);
  w.orderBox = new QCheckBox(QStringLiteral("Order by Number"), programList);
  w.orderBox->setObjectName(QStringLiteral("orderBox"));
  auto* numberLabel = new QLabel(QStringLiteral("Number"), programList);
  numberLabel->setBuddy(w.numberEdit);
  auto* nameLabel = new QLabel(QStringLiteral("Name"), programList);
  nameLabel->setBuddy(w.nameEdit);
  row1->addWidget(numberLabel);
  row1->addWidget(w.numberEdit);
  row1->addSpacing(8);
  row1->addWidget(nameLabel);
  row1->addWidget(w.nameEdit);
  row1->addSpacing(8);
  row1->addWidget(w.addButton);
  row1->addWidget(w.deleteButton);
  row1->addWidget(w.modifyButton);
  row1->addSpacing(8);
  row1->addWidget(w.orderBox);
  row1->addStretch(1);

  // Below: the second row of fields over the list on the left, the column
  // of settings on the right.
  auto* body = new QHBoxLayout;
  // A stretch of 1 gives the body every extra pixel of height, while row1 keeps its natural
  // height.
  groupLayout->addLayout(body, 1);
  auto* left = new QVBoxLayout;
  // The left side takes the extra width, and the settings column on the right keeps its natural
  // width.
  body->addLayout(left, 1);
  auto* row2 = new QHBoxLayout;
  left->addLayout(row2);
  w.addressEdit = new Ipv4AddressEdit(programList);
  w.addressEdit->setObjectName(QStringLiteral("addressEdit"));
  // 18 digit widths with no added padding, unlike MakeEdit, measured in the number edit's font.
  w.addressEdit->setFixedWidth(w.numberEdit->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 18);
  w.portEdit = MakeEdit("portEdit", 6, programList);
  w.remarkEdit = MakeEdit("remarkEdit", 22, programList);
  // setFixedWidth in MakeEdit set both the minimum and the maximum; lifting only the maximum keeps
  // the 22-char minimum and lets the stretch of 1 below widen it.
  w.remarkEdit->setMaximumWidth(QWIDGETSIZE_MAX);  // takes the rest of the row
  auto* addressLabel = new QLabel(QStringLiteral("Multicast"), programList);
  addressLabel->setBuddy(w.addressEdit);
  auto* portLabel = new QLabel(QStringLiteral("Port"), programList);
  portLabel->setBuddy(w.portEdit);
  auto* remarkLabel = new QLabel(QStringLiteral("Remark"), programList);
  remarkLabel->setBuddy(w.remarkEdit);
  row2->addWidget(addressLabel);
  row2->addWidget(w.addressEdit);
  row2->addSpacing(8);
  row2->addWidget(portLabel);
  row2->addWidget(w.portEdit);
  row2->addSpacing(8);
  row2->addWidget(remarkLabel);
  row2->addWidget(w.remarkEdit, 1);

  // The table starts with no rows.
  w.list = new QTableWidget(0, kColumnCount, programList);
  w.list->setObjectName(QStringLiteral("channelList"));
  QStringList headings;
  int listWidth = 0;
  // Collects the headings and sums the starting widths: 25+50+220+110+60+100+50+80 = 695 pixels.
  for (int i = 0; i < kColumnCount; ++i) {
    headings << QLatin1String(kColumns[i].heading);
    listWidth += kColumns[i].width;
  }
  w.list->setHorizontalHeaderLabels(headings);
  w.list->horizontalHeader()->setMinimumSectionSize(0);  // "NO." is 25 pixels wide
  for (int i = 0; i < kColumnCount; ++i) w.list->setColumnWidth(i, kColumns[i].width);
  // Wide enough for the last row number, "300", in whatever font is in use.
  const int rowNumberWidth =
      w.list->fontMetrics().horizontalAdvance(QString::number(kMaxChannels)) + kCellPaddingPx;
  // Only ever widens the first column. If the row number text plus padding measures 33 pixels,
  // column 0 becomes 33 and listWidth grows by 8, to 703.
  if (rowNumberWidth > kColumns[0].width) {
    w.list->setColumnWidth(0, rowNumberWidth);
    listWidth += rowNumberWidth - kColumns[0].width;
  }
  w.list->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
  w.list->horizontalHeader()->setHighlightSections(false);
  w.list->verticalHeader()->hide();
  // Row height follows the font: its height plus 6 pixels.
  w.list->verticalHeader()->setDefaultSectionSize(w.list->fontMetrics().height() + 6);
  w.list->setSelectionMode(QAbstractItemView::SingleSelection);
  w.list->setSelectionBehavior(QAbstractItemView::SelectRows);
  // Cells cannot be edited in place, so changes to a row go through the fields above the table.
  w.list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  w.list->setShowGrid(true);
  w.list->setWordWrap(false);
  // Columns plus the vertical scroll bar plus the frame on both sides, so every column fits
  // without horizontal scrolling even when the scroll bar shows.
  w.list->setMinimumWidth(listWidth + w.list->verticalScrollBar()->sizeHint().width() +
                         2 * w.list->frameWidth());
  // At least 16 rows are visible.
  w.list->setMinimumHeight(w.list->verticalHeader()->defaultSectionSize() * 16);
  left->addWidget(w.list, 1);
  w.statusLine = new QLabel(programList);
  w.statusLine->setObjectName(QStringLiteral("statusLine"));
  // The status text can be selected with the mouse and copied, but not edited.
  w.statusLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
  left->addWidget(w.statusLine);

  auto* right = new QVBoxLayout;
  body->addLayout(right);
  w.hdBox = new QCheckBox(QStringLiteral("HD"), programList);
  w.hdBox->setObjectName(QStringLiteral("hdBox"));
  w.groupEdit = MakeEdit("groupEdit", 5, programList);
  w.periodEdit = MakeEdit("periodEdit", 5, programList);
  w.reloadButton = MakeButton(QStringLiteral("Reload Config."), "reloadButton", programList);
  w.adapterBox = new QComboBox(programList);
  w.adapterBox->setObjectName(QStringLiteral("adapterBox"));
  w.forceButton = MakeButton(QStringLiteral("Force Update"), "forceButton", programList);
  auto* hdLabel = new QLabel(QStringLiteral("Is HD program"), programList);
  auto* groupLabel = new QLabel(QStringLiteral("Group"), programList);
  groupLabel->setBuddy(w.groupEdit);
  auto* periodLabel = new QLabel(QStringLiteral("Send Rate(ms):"), programList);
  periodLabel->setBuddy(w.periodEdit);
  auto* adapterLabel = new QLabel(QStringLiteral("Send Ethernet\n(Need restart):"), programList);
  adapterLabel->setBuddy(w.adapterBox);
  right->addWidget(hdLabel);
  right->addWidget(w.hdBox, 0, Qt::AlignHCenter);
  auto* groupRow = new QHBoxLayout;
  groupRow->addWidget(groupLabel);
  groupRow->addWidget(w.groupEdit);
  right->addLayout(groupRow);
  right->addWidget(periodLabel);
  right->addWidget(w.periodEdit, 0, Qt::AlignHCenter);
  right->addWidget(w.reloadButton);
  right->addWidget(adapterLabel);
  right->addWidget(w.adapterBox);
  right->addWidget(w.forceButton);
  right->addStretch(1);

  // Parented to the dialog, not the group, so it sits between the group box and the bottom row.
  w.notices = new NoticePane(self);
  w.notices->setObjectName(QStringLiteral("noticePane"));
  top->addWidget(w.notices);

  // Under the group: the log pane and the three buttons beside it.
  auto* bottom = new QHBoxLayout;
  top->addLayout(bottom);
  w.logPane = new LogPane(self);
  w.logPane->setObjectName(QStringLiteral("logPane"));
  // The pane is fixed at six text lines plus 10 pixels, whatever the window's height.
  w.logPane->setFixedHeight(w.logPane->fontMetrics().lineSpacing() * kLogPaneLines + 10);
  bottom->addWidget(w.logPane, 1);
  auto* buttons = new QVBoxLayout;
  bottom->addLayout(buttons);
  w.exitButton = MakeButton(QStringLiteral("Exit"), "exitButton", self);
  w.stopPrintButton = MakeButton(QStringLiteral("Stop Print"), "stopPrintButton", self);
  w.clearButton = MakeButton(QStringLiteral("Clear"), "clearButton", self);
  buttons->addWidget(w.exitButton);
  buttons->addWidget(w.stopPrintButton);
  buttons->addWidget(w.clearButton);
  buttons->addStretch(1);
  // Leaves space to the right of the buttons equal to the table's last column width, 80 pixels as
  // set above.
  bottom->addSpacing(w.list->columnWidth(kColumnCount - 1));

  // Start values of the fields.
  w.nameEdit->setText(QLatin1String(kStartName));
  w.addressEdit->SetAddress(QLatin1String(kStartAddress));
  // Returned by value; the pointers stay valid only while the dialog lives.
  return w;
}

}  // namespace tidewell::ui
