#pragma once

#include <QDialog>

#include "ui/shell/AdapterList.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace plakor {
class AdConfigFile;
}

namespace plakor::ui {

class SendingAdapter;

// "Select Ethernet": the sending adapter (stored per user, applied to the
// process's sending adapter address) and the sending speed, [system]
// bitrate of the ad configuration file. Two hidden fields carry send_speed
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

  void accept() override;

 private:
  void FillAdapterList(const AdapterLister& adapters);
  void SelectStoredAdapter();
  void FillSpeedFields();
  bool StoreSpeedFields();

  AdConfigFile* config_;
  SendingAdapter& adapter_;
  QComboBox* adapterBox_ = nullptr;
  QLineEdit* bitrateEdit_ = nullptr;
  QLineEdit* sendSpeedEdit_ = nullptr;
  QLineEdit* tsSpeedEdit_ = nullptr;
  QPushButton* okButton_ = nullptr;
  QPushButton* cancelButton_ = nullptr;
};

}  // namespace plakor::ui
