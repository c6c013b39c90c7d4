/*
 * Runs the dialog that picks the sending Ethernet adapter and the speed. The constructor fills the
 * adapter list from the stored setting and the lister, then fills the speeds from the ad config
 * file. It keeps the adapter and speed texts as they were at opening. While the user types, the
 * speed is checked and described beside its field. On Ok, accept validates the speed and asks
 * before a large new one. It then applies and stores the adapter, saves the three speed keys in
 * one save, and records whether sending changed.
 */
#include "plakor/ui/shell/CEthSetting.h"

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

#include "plakor/config/AdConfigFile.h"
#include "plakor/config/AdConfigKeys.h"
#include "plakor/config/AdapterChoices.h"
#include "plakor/config/CIniFile.h"
#include "plakor/config/SpeedField.h"
#include "plakor/engine/SendingSpeed.h"
#include "plakor/ui/editor/FieldNumber.h"
#include "common/sink/Ipv4Address.h"
#include "common/sink/LocalAddress.h"
#include "plakor/ui/shell/CRegedit.h"
#include "plakor/ui/shell/SendingAdapter.h"

namespace plakor::ui {
namespace {

constexpr int kSpeedEditWidth = 80;  // about the 49 dialog units of the original field
constexpr int kSpeedEditMaxLength = 12;  // room for a mistyped number to be named, not cut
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
  // Disabled as well as hidden, so the field never takes focus or input, yet its text is still
  // written at opening and read on Ok.
  edit->setEnabled(false);
  edit->setVisible(false);
  return edit;
}

}  // namespace

// `config` may be null; the speed fields are then neither filled nor validated nor stored, and
// only the adapter is handled.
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
  bitrateEdit_->setMaxLength(kSpeedEditMaxLength);
  speedFigures_ = new QLabel(this);
  speedFigures_->setObjectName("SpeedFigures");
  speedFigures_->setWordWrap(true);  // a reason longer than the line wraps instead of being cut
  connect(bitrateEdit_, &QLineEdit::textChanged, this, &CEthSetting::ShowSpeedFigures);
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
  // Ok goes through the overridden accept, which keeps the dialog open when the speed is bad or
  // not confirmed.
  connect(okButton_, &QPushButton::clicked, this, &CEthSetting::accept);
  connect(cancelButton_, &QPushButton::clicked, this, &CEthSetting::reject);

  auto* fields = new QGridLayout;
  fields->addWidget(adapterLabel, 0, 0);
  fields->addWidget(adapterBox_, 0, 1, Qt::AlignLeft);
  fields->addWidget(speedLabel, 1, 0);
  auto* speedLine = new QHBoxLayout;
  speedLine->addWidget(bitrateEdit_);
  speedLine->addWidget(speedFigures_, 1);
  fields->addLayout(speedLine, 1, 1);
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

  FillAdapterList(adapters);
  FillSpeedFields();
  openedSpeed_ = bitrateEdit_->text();
  // Called again here because the calls fired by setText while the fields were filled ran before
  // openedSpeed_ and storedNote_ were set, so the stored note could not show yet.
  ShowSpeedFigures();
  adapterBox_->setFocus();
}

void CEthSetting::FillAdapterList(const AdapterLister& adapters) {
  const std::optional<std::string> stored = CRegedit().ReadAdapterSetting();
  std::optional<std::string> storedInterface;
  // Only well-formed adapter text other than the default is looked up; a missing, malformed or
  // default setting leaves storedInterface unset.
  if (stored && sink::IsAdapterText(*stored) && *stored != sink::kDefaultAdapterText) {
    const std::uint32_t address = sink::ApplyAdapterText(*stored, sink::kAnyAddress);
    storedInterface = sink::InterfaceWithAddress(address);
    // An address that no interface carries, but for which CheckLocalAddress returns 0, still gets
    // an interface, with an empty name.
    if (!storedInterface && sink::CheckLocalAddress(address) == 0) storedInterface = std::string();
  }
  const AdapterChoices choices =
      MakeAdapterChoices(adapters ? adapters() : std::vector<NetworkAdapter>{}, stored, storedInterface);
  for (const AdapterChoice& entry : choices.entries)
    adapterBox_->addItem(QString::fromStdString(entry.label), QString::fromStdString(entry.text));
  adapterBox_->setCurrentIndex(choices.selected);
  // Indexes without a range check, so MakeAdapterChoices must return a valid index into a
  // non-empty list.
  openedAdapter_ = choices.entries[static_cast<std::size_t>(choices.selected)].text;
  // The stored adapter, listed or not, is the one the engine binds.
  if (choices.selected > 0) adapter_.ApplyText(openedAdapter_);
}

// On every edit, rewrites the line beside the speed field with either the description of a valid
// speed or the reason the text is not one. The line is red when the speed is invalid or while the
// stored note is shown.
void CEthSetting::ShowSpeedFigures() {
  const SpeedReading reading = ReadSpeedText(bitrateEdit_->text().toStdString());
  const bool valid = reading.check == SpeedCheck::kValid;
  std::string text = valid ? DescribeSpeed(reading.kbps) : SpeedProblem(reading);
  // The stored value the sender does not take as a speed, until another is typed.
  const bool noted = !storedNote_.empty() && bitrateEdit_->text() == openedSpeed_;
  // For example, with a stored note and the field still at its opening text, the line reads the
  // note, a full stop, then the description.
  if (noted) text = storedNote_ + ". " + text;
  speedFigures_->setText(QString::fromStdString(text));
  speedFigures_->setStyleSheet(valid && !noted ? QString() : QStringLiteral("color: #c00000;"));
}

// No is the default button, so pressing Enter declines; only an explicit Yes returns true.
bool CEthSetting::ConfirmSpeed(int kbps) {
  const QMessageBox::StandardButton answer = QMessageBox::question(
      this, "Plakor",
      QString::fromStdString("Send at " + DescribeSpeed(kbps) +
                             "? Speeds above 10,000 KB/s fill much of a network link."),
      QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
  return answer == QMessageBox::Yes;
}

void CEthSetting::FillSpeedFields() {
  if (config_ == nullptr) return;
  // A negative value read from the file shows the fallback instead; for example, a bitrate of -1
  // shows kDefaultBitrate.
  const auto shown = [](int value, int fallback) { return QString::number(value < 0 ? fallback : value); };
  sendSpeedEdit_->setText(shown(config_->GetSendSpeed(), kDefaultSendSpeed));
  tsSpeedEdit_->setText(shown(config_->GetTsSpeed(), kDefaultTsSpeed));
  bitrateEdit_->setText(shown(config_->GetBitrate(), kDefaultBitrate));
  storedNote_ = BitrateNote(config_->GetStoredBitrate());
}

bool CEthSetting::StoreSpeedFields(int bitrate) {
  // Without a config file there is nothing to save, which counts as success.
  if (config_ == nullptr) return true;
  const int sendSpeed = ReadFieldNumber(sendSpeedEdit_->text());
  const int tsSpeed = ReadFieldNumber(tsSpeedEdit_->text());
  // The three keys in one save, on the file as it is now; a file that could
  // not be read is never replaced.
  return config_->StoreSpeeds(sendSpeed, tsSpeed, bitrate) != StoreResult::kSaveFailed;
}

void CEthSetting::accept() {
  int bitrate = 0;
  if (config_ != nullptr) {
    const SpeedReading reading = ReadSpeedText(bitrateEdit_->text().toStdString());
    // An invalid speed keeps the dialog open with focus back on the field, and nothing is applied
    // or stored.
    if (reading.check != SpeedCheck::kValid) {
      QMessageBox::warning(this, "Plakor", QString::fromStdString(SpeedProblem(reading)));
      bitrateEdit_->setFocus();
      return;
    }
    // Confirmation is asked only when the text differs from the text at opening, so pressing Ok on
    // an already large stored speed asks nothing.
    if (bitrateEdit_->text() != openedSpeed_ && SpeedNeedsConfirmation(reading.kbps) &&
        !ConfirmSpeed(reading.kbps)) {
      bitrateEdit_->setFocus();
      return;
    }
    bitrate = reading.kbps;
  }
  // With no selection (index -1), the adapter is left untouched and the opening choice counts as
  // unchanged.
  std::string adapterText = openedAdapter_;
  const int selected = adapterBox_->currentIndex();
  if (selected >= 0) {
    adapterText = adapterBox_->itemData(selected).toString().toStdString();
    // The default entry maps to sink::kAnyAddress; every other entry's text goes through
    // sink::InetAddr.
    adapter_.SetAddress(adapterText == sink::kDefaultAdapterText ? sink::kAnyAddress
                                                                 : sink::InetAddr(adapterText));
    // The adapter is applied and stored before the speeds are saved, so it takes effect even when
    // the speed save fails.
    CRegedit().StoreAdapterSetting(adapterText);
  }
  // Compares the parsed kbps values, not the texts, so an edited text that reads as the same speed
  // is no change. Without a config file, only the adapter counts.
  sendingChanged_ = adapterText != openedAdapter_ ||
                    (config_ != nullptr && ReadSpeedText(openedSpeed_.toStdString()).kbps != bitrate);
  // A failed save only warns; the dialog still closes and the adapter change stands.
  if (!StoreSpeedFields(bitrate)) {
    QMessageBox::warning(this, "Plakor",
                         QString("The speed could not be saved to %1; the file keeps its "
                                 "previous content.")
                             .arg(QString::fromStdString(config_->FileName())));
  }
  QDialog::accept();
}

}  // namespace plakor::ui
