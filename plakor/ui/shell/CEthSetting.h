#pragma once

// CEthSetting: the "Select Ethernet" dialog, sending adapter and sending speed.

#include <string>

#include <QDialog>
#include <QString>

#include "plakor/ui/shell/AdapterList.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace plakor {
class AdConfigFile;
}

namespace plakor::ui {

class SendingAdapter;

// "Select Ethernet": the sending adapter (stored per user, applied to the
// process's sending adapter address; a stored one the machine no longer has
// is shown "(not present)" and stays selected) and the sending speed,
// [system] bitrate of the ad configuration file, 1 to 100,000 KB/s. Two hidden fields carry send_speed
// and ts_speed through every opening and confirmation. Without a
// configuration file the number fields are neither filled nor stored.
class CEthSetting : public QDialog {
  Q_OBJECT
 public:
  // Shown for a speed key that is missing, unreadable or negative.
  static constexpr int kDefaultSendSpeed = 1;
  static constexpr int kDefaultTsSpeed = 1;
  static constexpr int kDefaultBitrate = 100;

  CEthSetting(AdConfigFile* config, SendingAdapter& adapter, const AdapterLister& adapters,
              QWidget* parent = nullptr);

  QComboBox* AdapterBox() const { return adapterBox_; }
  QLineEdit* SpeedEdit() const { return bitrateEdit_; }
  QLineEdit* SendSpeedEdit() const { return sendSpeedEdit_; }
  QLineEdit* TsSpeedEdit() const { return tsSpeedEdit_; }
  QPushButton* OkButton() const { return okButton_; }
  QPushButton* CancelButton() const { return cancelButton_; }
  // The datagrams per second the typed speed gives, or why it is refused.
  QLabel* SpeedFigures() const { return speedFigures_; }
  // After OK: whether the stored adapter or speed differs from what the
  // dialog opened with, so that the running stream no longer matches.
  bool SendingChanged() const { return sendingChanged_; }

  // Refuses a speed outside the range (the dialog stays open, saying why)
  // and asks before storing one above the confirmation threshold.
  void accept() override;

 private:
  void FillAdapterList(const AdapterLister& adapters);
  void FillSpeedFields();
  bool StoreSpeedFields(int bitrate);
  void ShowSpeedFigures();
  bool ConfirmSpeed(int kbps);

  AdConfigFile* config_;
  SendingAdapter& adapter_;
  QComboBox* adapterBox_ = nullptr;
  QLineEdit* bitrateEdit_ = nullptr;
  QLineEdit* sendSpeedEdit_ = nullptr;
  QLineEdit* tsSpeedEdit_ = nullptr;
  QPushButton* okButton_ = nullptr;
  QPushButton* cancelButton_ = nullptr;
  QLabel* speedFigures_ = nullptr;
  std::string openedAdapter_;
  QString openedSpeed_;
  std::string storedNote_;  // BitrateNote of the stored bitrate
  bool sendingChanged_ = false;
};

}  // namespace plakor::ui
