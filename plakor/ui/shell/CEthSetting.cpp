#include "ui/shell/CEthSetting.h"

#include <filesystem>
#include <string>

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "config/AdConfigFile.h"
#include "config/AdConfigKeys.h"
#include "config/CIniFile.h"
#include "plakor/ui/editor/FieldNumber.h"
#include "sink/Ipv4Address.h"
#include "ui/shell/CRegedit.h"
#include "ui/shell/SendingAdapter.h"

namespace plakor::ui {
namespace {

constexpr int kSpeedEditWidth = 80;  // about the 49 dialog units of the original field
constexpr QSize kDialogMinimumSize(400, 180);  // about the original 267 x 150 dialog units

QLabel* RightAlignedLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return label;
}

// A field that takes part in opening and confirming but is never shown.
QLineEdit* HiddenField(const char* name, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setEnabled(false);
  edit->setVisible(false);
  return edit;
}

}  // namespace

CEthSetting::CEthSetting(AdConfigFile* config, SendingAdapter& adapter,
                         const AdapterLister& adapters, QWidget* parent)
    : QDialog(parent), config_(config), adapter_(adapter) {
  setObjectName("CEthSetting");
  setWindowTitle("Select Ethernet");
  setMinimumSize(kDialogMinimumSize);

  adapterBox_ = new QComboBox(this);
  adapterBox_->setObjectName("AdapterBox");
  adapterBox_->setMinimumContentsLength(15);  // "255.255.255.255"
  bitrateEdit_ = new QLineEdit(this);
  bitrateEdit_->setObjectName("SpeedEdit");
  bitrateEdit_->setFixedWidth(kSpeedEditWidth);
  sendSpeedEdit_ = HiddenField("SendSpeedEdit", this);
  tsSpeedEdit_ = HiddenField("TsSpeedEdit", this);

  auto* adapterLabel = RightAlignedLabel("Send Ethernet", this);
  auto* speedLabel = RightAlignedLabel("Speed (KBps)", this);
  adapterLabel->setBuddy(adapterBox_);
  speedLabel->setBuddy(bitrateEdit_);
  auto* sendSpeedLabel = new QLabel("发送速度", this);
  auto* tsSpeedLabel = new QLabel("TS速度", this);
  for (QLabel* hidden : {sendSpeedLabel, tsSpeedLabel}) {
    hidden->setEnabled(false);
    hidden->setVisible(false);
  }

  okButton_ = new QPushButton("Ok", this);
  okButton_->setObjectName("OkButton");
  okButton_->setDefault(true);
  cancelButton_ = new QPushButton("Cancel", this);
  cancelButton_->setObjectName("CancelButton");
  connect(okButton_, &QPushButton::clicked, this, &CEthSetting::accept);
  connect(cancelButton_, &QPushButton::clicked, this, &CEthSetting::reject);

  auto* fields = new QGridLayout;
  fields->addWidget(adapterLabel, 0, 0);
  fields->addWidget(adapterBox_, 0, 1, Qt::AlignLeft);
  fields->addWidget(speedLabel, 1, 0);
  fields->addWidget(bitrateEdit_, 1, 1, Qt::AlignLeft);
  fields->addWidget(sendSpeedLabel, 2, 0);
  fields->addWidget(sendSpeedEdit_, 2, 1);
  fields->addWidget(tsSpeedLabel, 3, 0);
  fields->addWidget(tsSpeedEdit_, 3, 1);
  fields->setColumnStretch(1, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(okButton_);
  buttons->addStretch(1);
  buttons->addWidget(cancelButton_);
  buttons->addStretch(1);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(fields);
  layout->addStretch(1);
  layout->addLayout(buttons);

  setTabOrder(adapterBox_, bitrateEdit_);
  setTabOrder(bitrateEdit_, okButton_);
  setTabOrder(okButton_, cancelButton_);

  adapterBox_->addItem(QString::fromLatin1(SendingAdapter::kDefaultText));
  adapterBox_->setCurrentIndex(0);
  FillAdapterList(adapters);
  SelectStoredAdapter();
  FillSpeedFields();
  adapterBox_->setFocus();
}

void CEthSetting::FillAdapterList(const AdapterLister& adapters) {
  if (!adapters) return;
  for (const std::string& address : adapters()) adapterBox_->addItem(QString::fromStdString(address));
}

void CEthSetting::SelectStoredAdapter() {
  const std::optional<std::string> stored = CRegedit().ReadAdapterSetting();
  if (!stored) return;
  const int index = adapterBox_->findText(QString::fromStdString(*stored),
                                          Qt::MatchExactly | Qt::MatchCaseSensitive);
  if (index < 0) return;  // no longer listed: "Default" shows, the address stays
  adapterBox_->setCurrentIndex(index);
  adapter_.ApplyText(*stored);
}

void CEthSetting::FillSpeedFields() {
  if (config_ == nullptr) return;
  const auto shown = [](int value, int fallback) { return QString::number(value < 0 ? fallback : value); };
  sendSpeedEdit_->setText(shown(config_->GetSendSpeed(), kDefaultSendSpeed));
  tsSpeedEdit_->setText(shown(config_->GetTsSpeed(), kDefaultTsSpeed));
  bitrateEdit_->setText(shown(config_->GetBitrate(), kDefaultBitrate));
}

bool CEthSetting::StoreSpeedFields() {
  if (config_ == nullptr) return true;
  const int sendSpeed = ReadFieldNumber(sendSpeedEdit_->text());
  const int tsSpeed = ReadFieldNumber(tsSpeedEdit_->text());
  const int bitrate = ReadFieldNumber(bitrateEdit_->text());
  // The three keys in one save, on the file as it is now; a file that could
  // not be read is never replaced.
  return config_->StoreSpeeds(sendSpeed, tsSpeed, bitrate) != StoreResult::kSaveFailed;
}

void CEthSetting::accept() {
  const int selected = adapterBox_->currentIndex();
  if (selected >= 0) {
    const std::string text = adapterBox_->itemText(selected).toStdString();
    adapter_.SetAddress(text == SendingAdapter::kDefaultText ? sink::kAnyAddress
                                                             : sink::InetAddr(text));
    CRegedit().StoreAdapterSetting(text);
  }
  if (!StoreSpeedFields()) {
    QMessageBox::warning(this, "Plakor",
                         QString("The speed could not be saved to %1; the file keeps its "
                                 "previous content.")
                             .arg(QString::fromStdString(config_->FileName())));
  }
  QDialog::accept();
}

}  // namespace plakor::ui
