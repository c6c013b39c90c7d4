#include "tidewell/ui/TidewellDialog.h"

#include <limits>

#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

#include "sink/Ipv4Address.h"
#include "tidewell/ChannelListFile.h"
#include "tidewell/GroupSocket.h"
#include "tidewell/SystemLocalClock.h"
#include "tidewell/ui/AdapterSetting.h"
#include "tidewell/ui/EntryText.h"
#include "uikit/BoxText.h"
#include "uikit/EthernetAdapters.h"
#include "tidewell/ui/Ipv4AddressEdit.h"
#include "tidewell/ui/LogPane.h"

namespace tidewell::ui {
namespace {

constexpr int kCaptionMajor = 3;
constexpr int kCaptionMinor = 12;
constexpr std::uint32_t kMaxProgramNumber = 65535;
// Number, port and group are stored as signed 32-bit values in the file.
constexpr std::uint32_t kMaxStoredNumber = std::numeric_limits<std::int32_t>::max();
constexpr std::uint32_t kMaxSendPeriod = std::numeric_limits<std::uint32_t>::max();
constexpr const char* kRefusedAddress = "255.255.255.255";  // the file reader refuses it

// Start values of the fields.
constexpr const char* kStartName = "Name";
constexpr const char* kStartAddress = "224.2.2.1";

struct Column {
  const char* heading;
  int width;
};
constexpr Column kColumns[] = {
    {"NO.", 25},  {"Number", 50},  {"Name", 220}, {"Multicast", 110},
    {"Port", 60}, {"Remark", 100}, {"Group", 50}, {"is HD", 80},
};
constexpr int kColumnCount = static_cast<int>(std::size(kColumns));
enum ColumnIndex {
  kRowColumn,
  kNumberColumn,
  kNameColumn,
  kAddressColumn,
  kPortColumn,
  kRemarkColumn,
  kGroupColumn,
  kHdColumn
};

// Log pane height in text lines, as tall as the three buttons beside it.
constexpr int kLogPaneLines = 6;

QString IntText(std::int64_t value) { return QString::number(value); }

// An unsigned decimal whole number, nothing else (surrounding blanks allowed).
std::optional<std::uint32_t> ParseUnsigned(const QString& text, std::uint32_t max) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  for (const QChar c : trimmed)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
  bool ok = false;
  const qulonglong value = trimmed.toULongLong(&ok, 10);
  if (!ok || value > max) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

QString Latin1(const std::string& bytes) {
  return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QPushButton* MakeButton(const QString& text, const char* name, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(QLatin1String(name));
  // Enter in a field must not press a button (Exit would end the broadcast).
  button->setAutoDefault(false);
  return button;
}

QLineEdit* MakeEdit(const char* name, int widthChars, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QLatin1String(name));
  edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QLatin1Char('0')) * widthChars + 12);
  return edit;
}

// The reader's messages become message boxes owned by the window.
class BoxMessages : public MessageSink {
 public:
  explicit BoxMessages(std::function<void(const QString&)> show) : show_(std::move(show)) {}
  void ShowMessage(std::string_view text) override { show_(uikit::FromUtf8OrGbk(text)); }

 private:
  std::function<void(const QString&)> show_;
};

}  // namespace

TidewellDialog::TidewellDialog(TidewellWindowSetup setup, QWidget* parent)
    : QDialog(parent),
      setup_(std::move(setup)),
      log_(this, "log lines", [this](const QString& line) { AppendLog(line); }) {
  if (!setup_.listAdapters) setup_.listAdapters = uikit::EthernetAdapterAddresses;
  if (!setup_.makeBroadcastSink) setup_.makeBroadcastSink = GroupSocketFactory;
  clock_ = setup_.makeClock ? setup_.makeClock() : std::make_unique<SystemLocalClock>();

  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  setWindowTitle(
      QString::asprintf("Ravendel_QLM_3300_Edit_V%d.%02d", kCaptionMajor, kCaptionMinor));
  setWindowIcon(style()->standardIcon(QStyle::SP_DriveNetIcon));
  BuildControls();
  FillAdapterList();

  auto* about = new QShortcut(QKeySequence::HelpContents, this);
  connect(about, &QShortcut::activated, this, &TidewellDialog::ShowAbout);

  WriteFields();
  // A list that cannot be loaded is never put on the air as an empty table
  // (it would clear the boxes' lists): the broadcast starts at the first
  // load that succeeds, here or at a later "Reload Config.".
  if (LoadAndShow()) StartBroadcast();
  if (!setup_.editingOnly.empty()) {
    setWindowTitle(windowTitle() + " - " + QString::fromStdString(setup_.editingOnly));
    AppendLog(QString::fromStdString(setup_.editingOnly) + "\r\n");
  }
  layout()->setSizeConstraint(QLayout::SetFixedSize);
}

TidewellDialog::~TidewellDialog() { StopBroadcast(); }

void TidewellDialog::BuildControls() {
  auto* top = new QVBoxLayout(this);

  auto* programList = new QGroupBox(QStringLiteral("Program List"), this);
  top->addWidget(programList);
  auto* groupLayout = new QVBoxLayout(programList);

  // First row: number, name, the three buttons and the order box.
  auto* row1 = new QHBoxLayout;
  groupLayout->addLayout(row1);
  numberEdit_ = MakeEdit("numberEdit", 6, programList);
  nameEdit_ = MakeEdit("nameEdit", 18, programList);
  addButton_ = MakeButton(QStringLiteral("Add"), "addButton", programList);
  deleteButton_ = MakeButton(QStringLiteral("Delete"), "deleteButton", programList);
  modifyButton_ = MakeButton(QStringLiteral("Modify"), "modifyButton", programList);
  orderBox_ = new QCheckBox(QStringLiteral("Order by Number"), programList);
  orderBox_->setObjectName(QStringLiteral("orderBox"));
  auto* numberLabel = new QLabel(QStringLiteral("Number"), programList);
  numberLabel->setBuddy(numberEdit_);
  auto* nameLabel = new QLabel(QStringLiteral("Name"), programList);
  nameLabel->setBuddy(nameEdit_);
  row1->addWidget(numberLabel);
  row1->addWidget(numberEdit_);
  row1->addSpacing(8);
  row1->addWidget(nameLabel);
  row1->addWidget(nameEdit_);
  row1->addSpacing(8);
  row1->addWidget(addButton_);
  row1->addWidget(deleteButton_);
  row1->addWidget(modifyButton_);
  row1->addSpacing(8);
  row1->addWidget(orderBox_);
  row1->addStretch(1);

  // Below: the second row of fields over the list on the left, the column
  // of settings on the right.
  auto* body = new QHBoxLayout;
  groupLayout->addLayout(body, 1);
  auto* left = new QVBoxLayout;
  body->addLayout(left, 1);
  auto* row2 = new QHBoxLayout;
  left->addLayout(row2);
  addressEdit_ = new Ipv4AddressEdit(programList);
  addressEdit_->setObjectName(QStringLiteral("addressEdit"));
  addressEdit_->setFixedWidth(numberEdit_->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 18);
  portEdit_ = MakeEdit("portEdit", 6, programList);
  remarkEdit_ = MakeEdit("remarkEdit", 22, programList);
  remarkEdit_->setMaximumWidth(QWIDGETSIZE_MAX);  // takes the rest of the row
  auto* addressLabel = new QLabel(QStringLiteral("Multicast"), programList);
  addressLabel->setBuddy(addressEdit_);
  auto* portLabel = new QLabel(QStringLiteral("Port"), programList);
  portLabel->setBuddy(portEdit_);
  auto* remarkLabel = new QLabel(QStringLiteral("Remark"), programList);
  remarkLabel->setBuddy(remarkEdit_);
  row2->addWidget(addressLabel);
  row2->addWidget(addressEdit_);
  row2->addSpacing(8);
  row2->addWidget(portLabel);
  row2->addWidget(portEdit_);
  row2->addSpacing(8);
  row2->addWidget(remarkLabel);
  row2->addWidget(remarkEdit_, 1);

  list_ = new QTableWidget(0, kColumnCount, programList);
  list_->setObjectName(QStringLiteral("channelList"));
  QStringList headings;
  int listWidth = 0;
  for (int i = 0; i < kColumnCount; ++i) {
    headings << QLatin1String(kColumns[i].heading);
    listWidth += kColumns[i].width;
  }
  list_->setHorizontalHeaderLabels(headings);
  list_->horizontalHeader()->setMinimumSectionSize(0);  // "NO." is 25 pixels wide
  for (int i = 0; i < kColumnCount; ++i) list_->setColumnWidth(i, kColumns[i].width);
  list_->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
  list_->horizontalHeader()->setHighlightSections(false);
  list_->verticalHeader()->hide();
  list_->verticalHeader()->setDefaultSectionSize(list_->fontMetrics().height() + 6);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->setShowGrid(true);
  list_->setWordWrap(false);
  list_->setMinimumWidth(listWidth + list_->verticalScrollBar()->sizeHint().width() +
                         2 * list_->frameWidth());
  list_->setMinimumHeight(list_->verticalHeader()->defaultSectionSize() * 16);
  left->addWidget(list_, 1);

  auto* right = new QVBoxLayout;
  body->addLayout(right);
  hdBox_ = new QCheckBox(QStringLiteral("HD"), programList);
  hdBox_->setObjectName(QStringLiteral("hdBox"));
  groupEdit_ = MakeEdit("groupEdit", 5, programList);
  periodEdit_ = MakeEdit("periodEdit", 5, programList);
  reloadButton_ = MakeButton(QStringLiteral("Reload Config."), "reloadButton", programList);
  adapterBox_ = new QComboBox(programList);
  adapterBox_->setObjectName(QStringLiteral("adapterBox"));
  forceButton_ = MakeButton(QStringLiteral("Force Update"), "forceButton", programList);
  auto* hdLabel = new QLabel(QStringLiteral("Is HD program"), programList);
  auto* groupLabel = new QLabel(QStringLiteral("Group"), programList);
  groupLabel->setBuddy(groupEdit_);
  auto* periodLabel = new QLabel(QStringLiteral("Send Rate(ms):"), programList);
  periodLabel->setBuddy(periodEdit_);
  auto* adapterLabel = new QLabel(QStringLiteral("Send Ethernet\n(Need restart):"), programList);
  adapterLabel->setBuddy(adapterBox_);
  right->addWidget(hdLabel);
  right->addWidget(hdBox_, 0, Qt::AlignHCenter);
  auto* groupRow = new QHBoxLayout;
  groupRow->addWidget(groupLabel);
  groupRow->addWidget(groupEdit_);
  right->addLayout(groupRow);
  right->addWidget(periodLabel);
  right->addWidget(periodEdit_, 0, Qt::AlignHCenter);
  right->addWidget(reloadButton_);
  right->addWidget(adapterLabel);
  right->addWidget(adapterBox_);
  right->addWidget(forceButton_);
  right->addStretch(1);

  // Under the group: the log pane and the three buttons beside it.
  auto* bottom = new QHBoxLayout;
  top->addLayout(bottom);
  logPane_ = new LogPane(this);
  logPane_->setObjectName(QStringLiteral("logPane"));
  logPane_->setFixedHeight(logPane_->fontMetrics().lineSpacing() * kLogPaneLines + 10);
  bottom->addWidget(logPane_, 1);
  auto* buttons = new QVBoxLayout;
  bottom->addLayout(buttons);
  exitButton_ = MakeButton(QStringLiteral("Exit"), "exitButton", this);
  stopPrintButton_ = MakeButton(QStringLiteral("Stop Print"), "stopPrintButton", this);
  clearButton_ = MakeButton(QStringLiteral("Clear"), "clearButton", this);
  buttons->addWidget(exitButton_);
  buttons->addWidget(stopPrintButton_);
  buttons->addWidget(clearButton_);
  buttons->addStretch(1);
  bottom->addSpacing(list_->columnWidth(kColumnCount - 1));

  connect(list_, &QTableWidget::itemSelectionChanged, this, &TidewellDialog::OnRowSelected);
  connect(addButton_, &QPushButton::clicked, this, &TidewellDialog::OnAdd);
  connect(deleteButton_, &QPushButton::clicked, this, &TidewellDialog::OnDelete);
  connect(modifyButton_, &QPushButton::clicked, this, &TidewellDialog::OnModify);
  connect(orderBox_, &QCheckBox::clicked, this, &TidewellDialog::OnOrderByNumber);
  connect(periodEdit_, &QLineEdit::textEdited, this, &TidewellDialog::OnSendPeriodEdited);
  connect(reloadButton_, &QPushButton::clicked, this, &TidewellDialog::ReloadConfig);
  connect(forceButton_, &QPushButton::clicked, this, &TidewellDialog::OnForceUpdate);
  connect(exitButton_, &QPushButton::clicked, this, &QDialog::reject);
  connect(stopPrintButton_, &QPushButton::clicked, this, &TidewellDialog::OnStopPrint);
  connect(clearButton_, &QPushButton::clicked, logPane_, &LogPane::ClearLog);
  connect(adapterBox_, &QComboBox::activated, this, &TidewellDialog::OnAdapterChosen);

  // Start values of the fields.
  nameEdit_->setText(QLatin1String(kStartName));
  addressEdit_->SetAddress(QLatin1String(kStartAddress));
}

void TidewellDialog::FillAdapterList() {
  adapterBox_->addItem(QLatin1String(kDefaultAdapter));
  adapterBox_->addItems(setup_.listAdapters());
  adapterBox_->setCurrentIndex(0);
  sendingAdapter_ = sink::kAnyAddress;
  const std::optional<QString> stored = ReadAdapterSetting();
  if (!stored) return;
  const int index = adapterBox_->findText(*stored, Qt::MatchExactly | Qt::MatchCaseSensitive);
  if (index < 0) return;
  adapterBox_->setCurrentIndex(index);
  const QByteArray text = stored->toLatin1();
  sendingAdapter_ =
      sink::ApplyAdapterText(std::string_view(text.constData(), text.size()), sink::kAnyAddress);
}

void TidewellDialog::StartBroadcast() {
  if (loop_ || !setup_.editingOnly.empty()) return;  // an editor leaves the air to the sender
  loop_ = std::make_unique<BroadcastLoop>(table_, setup_.makeBroadcastSink(sendingAdapter_),
                                          *clock_, log_, setup_.loopOptions);
  loop_->Start();
}

void TidewellDialog::StopBroadcast() {
  if (!loop_) return;
  loop_->Stop();
  loop_.reset();
}

void TidewellDialog::done(int result) {
  StopBroadcast();
  QDialog::done(result);
}

bool TidewellDialog::LoadAndShow() {
  BoxMessages messages([this](const QString& text) { ShowMessage(text); });
  // Once on the air, the version goes on from the one there: the file's may
  // be behind it, and a reloaded table must reach the boxes as a new version.
  const ChannelListLoad load =
      ReloadChannelTable(setup_.configPath, table_, messages,
                         loop_ ? ReloadVersion::kKeepOnAir : ReloadVersion::kFromFile);
  // Why, and what it means for the air, in the log pane (the reader's boxes
  // say nothing for a file that could not be opened).
  if (!load.Loaded()) {
    const char* consequence = loop_ ? "the table on the air stays"
                                    : "nothing is sent until Reload Config. loads a good file";
    AppendLog(QString::fromLocal8Bit(DescribeLoadFailure(setup_.configPath, load) + "; " +
                                     consequence + "\r\n"));
  }
  RefreshChannelList(false);
  return load.Loaded();
}

void TidewellDialog::ReloadConfig() {
  if (!LoadAndShow()) return;
  if (loop_)
    loop_->Wake();  // the reloaded table goes out now, not after the send period
  else
    StartBroadcast();
}

void TidewellDialog::RefreshChannelList(bool save) {
  const ChannelList snapshot = table_.Snapshot();
  shown_ = snapshot.Entries();

  filling_ = true;
  list_->clearSelection();
  list_->setRowCount(0);
  list_->setRowCount(static_cast<int>(shown_.size()));
  for (std::size_t i = 0; i < shown_.size(); ++i) {
    const ChannelEntry& entry = shown_[i];
    const QString texts[kColumnCount] = {
        IntText(static_cast<std::int64_t>(i) + 1),
        IntText(entry.number),
        uikit::FromGbk(entry.name),
        uikit::FromGbk(entry.address),
        IntText(entry.port),
        uikit::FromGbk(entry.remark),
        IntText(entry.group),
        IntText(entry.hd),
    };
    for (int c = 0; c < kColumnCount; ++c) {
      auto* item = new QTableWidgetItem(texts[c]);
      item->setTextAlignment(Qt::AlignCenter);
      list_->setItem(static_cast<int>(i), c, item);
    }
  }
  clickedRow_ = RememberedRow(shown_);
  if (clickedRow_) list_->selectRow(static_cast<int>(*clickedRow_));
  filling_ = false;

  sendPeriodMs_ = snapshot.sendPeriodMs;
  orderBox_->setChecked(snapshot.orderByNumber);
  WriteFields();

  if (save) {
    const SaveResult result = SaveChannelList(setup_.configPath, snapshot);
    if (result != SaveResult::kSaved)
      ShowMessage(QStringLiteral("Cannot save %1; the file keeps its previous contents.")
                      .arg(QString::fromLocal8Bit(setup_.configPath.c_str())));
  }
}

void TidewellDialog::AppendLog(const QString& line) { logPane_->AppendLog(line); }

std::optional<std::size_t> TidewellDialog::RememberedRow(
    const std::vector<ChannelEntry>& entries) const {
  if (!clickedEntry_) return std::nullopt;
  if (clickedRow_ && *clickedRow_ < entries.size() && entries[*clickedRow_] == *clickedEntry_)
    return clickedRow_;
  // Equal entries are interchangeable: the first one found is the channel.
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (entries[i] == *clickedEntry_) return i;
  return std::nullopt;
}

void TidewellDialog::OnRowSelected() {
  if (filling_) return;
  const QList<QTableWidgetItem*> selected = list_->selectedItems();
  if (selected.isEmpty()) return;  // a click below the last row changes nothing
  const int row = selected.first()->row();
  if (row < 0 || static_cast<std::size_t>(row) >= shown_.size()) return;
  clickedRow_ = static_cast<std::size_t>(row);
  clickedEntry_ = shown_[*clickedRow_];

  const auto cell = [this, row](int column) { return list_->item(row, column)->text(); };
  numberEdit_->setText(cell(kNumberColumn));
  nameEdit_->setText(cell(kNameColumn));
  addressEdit_->SetAddress(cell(kAddressColumn));
  portEdit_->setText(cell(kPortColumn));
  remarkEdit_->setText(cell(kRemarkColumn));
  groupEdit_->setText(cell(kGroupColumn));
  hdBox_->setChecked(cell(kHdColumn).toInt() > 0);
  // The fields now hold the row; the window's values follow where they read.
  if (const auto v = ParseUnsigned(numberEdit_->text(), kMaxStoredNumber)) number_ = *v;
  if (const auto v = ParseUnsigned(portEdit_->text(), kMaxStoredNumber)) port_ = *v;
  if (const auto v = ParseUnsigned(groupEdit_->text(), kMaxStoredNumber)) group_ = *v;
}

bool TidewellDialog::ReadNumber(QLineEdit* field, const QString& label, std::uint32_t& value,
                                std::uint32_t max) {
  if (const auto read = ParseUnsigned(field->text(), max)) {
    value = *read;
    return true;
  }
  ShowMessage(QStringLiteral("Please enter a positive whole number for %1.").arg(label));
  field->setText(QString::number(value));
  field->setFocus();
  field->selectAll();
  return false;
}

bool TidewellDialog::ReadForm() {
  return ReadNumber(numberEdit_, QStringLiteral("Number"), number_, kMaxStoredNumber) &&
         ReadNumber(portEdit_, QStringLiteral("Port"), port_, kMaxStoredNumber) &&
         ReadNumber(groupEdit_, QStringLiteral("Group"), group_, kMaxStoredNumber) &&
         ReadNumber(periodEdit_, QStringLiteral("Send Rate(ms)"), sendPeriodMs_, kMaxSendPeriod);
}

void TidewellDialog::WriteFields() {
  const auto write = [](QLineEdit* field, std::uint32_t value) {
    // Only when it differs, so typing in a field keeps its caret.
    if (ParseUnsigned(field->text(), kMaxSendPeriod) != value)
      field->setText(QString::number(value));
  };
  write(numberEdit_, number_);
  write(portEdit_, port_);
  write(groupEdit_, group_);
  write(periodEdit_, sendPeriodMs_);
}

bool TidewellDialog::EntryFromFields(ChannelEntry& entry) {
  const std::pair<QLineEdit*, const char*> texts[] = {{nameEdit_, "Name"}, {remarkEdit_, "Remark"}};
  std::string bytes[2];
  for (int i = 0; i < 2; ++i) {
    const std::size_t max = i == 0 ? kMaxNameBytes : kMaxRemarkBytes;
    const TextRefusal refusal = CheckEntryText(texts[i].first->text(), max, bytes[i]);
    if (refusal != TextRefusal::kNone) {
      ShowMessage(RefusalMessage(refusal, QLatin1String(texts[i].second), max));
      texts[i].first->setFocus();
      return false;
    }
  }
  const QString address = addressEdit_->Address();
  if (address == QLatin1String(kRefusedAddress)) {
    ShowMessage(QStringLiteral("Multicast %1 cannot be stored: the channel list file refuses it.")
                    .arg(address));
    addressEdit_->setFocus();
    return false;
  }
  entry.number = static_cast<std::int32_t>(number_);
  entry.name = bytes[0];
  entry.address = address.toStdString();
  entry.port = static_cast<std::int32_t>(port_);
  entry.remark = bytes[1];
  entry.group = static_cast<std::int32_t>(group_);
  entry.hd = hdBox_->isChecked() ? 1 : 0;
  return true;
}

void TidewellDialog::OnAdd() {
  if (!ReadForm()) return;
  if (number_ < 1 || number_ > kMaxProgramNumber) {
    ShowMessage(QStringLiteral("Program number should be 1-65535"));
    return;
  }
  if (Refuse(addressEdit_->IsBlank(), QStringLiteral("Multicastis empty"))) return;
  const std::vector<ChannelEntry> entries = table_.Snapshot().Entries();
  if (entries.size() >= kMaxChannels) {
    ShowMessage(QStringLiteral("%1:%2").arg(QStringLiteral("Multicast MAX")).arg(kMaxChannels));
    return;
  }
  ChannelEntry entry;
  if (!EntryFromFields(entry)) return;
  for (const ChannelEntry& other : entries) {
    if (other.address != entry.address || other.port != entry.port) continue;
    QMessageBox question(QMessageBox::Question, QStringLiteral("Warning"),
                         QStringLiteral("%1:%2:%3")
                             .arg(Latin1(other.address))
                             .arg(other.port)
                             .arg(QStringLiteral("has been exist, are you sure to add it?")),
                         QMessageBox::Ok | QMessageBox::Cancel, this);
    question.setDefaultButton(QMessageBox::Cancel);
    if (question.exec() != QMessageBox::Ok) return;
  }
  table_.Change([&entry](ChannelList& list) { return list.Append(entry); });
  RefreshChannelList(true);
}

void TidewellDialog::OnDelete() {
  if (!ReadForm()) return;
  // The words run together, as the operators know these messages.
  if (Refuse(addressEdit_->IsBlank(), QStringLiteral("Multicastis empty"))) return;
  if (Refuse(port_ == 0, QStringLiteral("Portis empty"))) return;
  const std::string address = addressEdit_->Address().toStdString();
  const auto port = static_cast<std::int32_t>(port_);
  const std::vector<ChannelEntry> entries = table_.Snapshot().Entries();
  std::optional<std::size_t> found;
  for (std::size_t i = 0; i < entries.size() && !found; ++i)
    if (entries[i].address == address && entries[i].port == port) found = i;
  if (!found) {
    ShowMessage(QStringLiteral("Delete Fail"));
    return;
  }
  // Only this thread changes the entries, so the position is still right.
  table_.Change([index = *found](ChannelList& list) { return list.Erase(index); });
  RefreshChannelList(true);
}

void TidewellDialog::OnModify() {
  if (!ReadForm()) return;
  if (Refuse(addressEdit_->IsBlank(), QStringLiteral("Multicastis empty"))) return;
  if (Refuse(port_ == 0, QStringLiteral("Port is empty"))) return;
  if (Refuse(number_ == 0, QStringLiteral("Number is empty"))) return;
  const std::vector<ChannelEntry> entries = table_.Snapshot().Entries();
  const std::optional<std::size_t> row = RememberedRow(entries);
  if (!row) {
    ShowMessage(clickedEntry_
                    ? QStringLiteral("The channel clicked last is no longer in the list; click the "
                                     "channel to modify.")
                    : QStringLiteral("Click the channel to modify in the list first."));
    return;
  }
  ChannelEntry entry;
  if (!EntryFromFields(entry)) return;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i == *row || entries[i].address != entry.address || entries[i].port != entry.port) continue;
    ShowMessage(QStringLiteral("%1:%2::%3:%4,%5")
                    .arg(QStringLiteral("Same program address"))
                    .arg(i + 1)
                    .arg(Latin1(entries[i].address))
                    .arg(entries[i].port)
                    .arg(QStringLiteral("Exist")));
    return;
  }
  table_.Change([&entry, index = *row](ChannelList& list) { return list.Replace(index, entry); });
  // The modified channel stays the one Modify acts on, wherever a sort puts it.
  clickedEntry_ = entry;
  clickedRow_ = row;
  RefreshChannelList(true);
}

void TidewellDialog::OnOrderByNumber() {
  const bool order = orderBox_->isChecked();
  table_.Change([order](ChannelList& list) { list.orderByNumber = order; });
  RefreshChannelList(true);
}

void TidewellDialog::OnSendPeriodEdited() {
  if (!ReadNumber(periodEdit_, QStringLiteral("Send Rate(ms)"), sendPeriodMs_, kMaxSendPeriod))
    return;
  const std::uint32_t period = sendPeriodMs_;
  table_.Change([period](ChannelList& list) { list.sendPeriodMs = period; });
  RefreshChannelList(true);
  if (loop_) loop_->Wake();  // the wait under way ends; the new period counts from now
}

void TidewellDialog::OnForceUpdate() {
  if (!setup_.editingOnly.empty()) {
    AppendLog(QString::fromStdString("Force Update acts on nothing in this window: " +
                                     setup_.editingOnly +
                                     ", which reads the saved file again by itself (--follow) "
                                     "or on SIGHUP\r\n"));
    return;
  }
  table_.RaiseUpdateRequest();
}

void TidewellDialog::OnStopPrint() {
  const bool printing = !logPane_->Printing();
  logPane_->SetPrinting(printing);
  stopPrintButton_->setText(printing ? QStringLiteral("Running") : QStringLiteral("Stop"));
}

void TidewellDialog::OnAdapterChosen(int index) {
  StoreAdapterSetting(adapterBox_->itemText(index));
}

void TidewellDialog::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  QAction* about = menu.addAction(QStringLiteral("&About Tidewell..."));
  about->setShortcut(QKeySequence::HelpContents);
  connect(about, &QAction::triggered, this, &TidewellDialog::ShowAbout);
  menu.exec(event->globalPos());
}

void TidewellDialog::ShowAbout() {
  QMessageBox box(this);
  box.setWindowTitle(QStringLiteral("About Tidewell"));
  box.setText(QStringLiteral("Tidewell 1.1 Version"));
  box.setIconPixmap(windowIcon().pixmap(32, 32));
  box.setStandardButtons(QMessageBox::Ok);
  box.exec();
}

bool TidewellDialog::Refuse(bool refused, const QString& message) {
  if (refused) ShowMessage(message);
  return refused;
}

void TidewellDialog::ShowMessage(const QString& text) {
  QMessageBox box(QMessageBox::Warning, QLatin1String(kApplicationName), text, QMessageBox::Ok,
                  this);
  box.exec();
}

}  // namespace tidewell::ui
