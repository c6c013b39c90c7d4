#pragma once

#include <array>

#include <QLineEdit>
#include <QWidget>

namespace tidewell::ui {

// An IPv4 address input of four octet fields (0-255 each), as an IP address
// control: "." or a full field moves on to the next field (a "." right after
// a full field moves no further), Backspace at the start of a field goes
// back, and a dotted address pasted into a field fills the four. A control with every field empty is blank; a partly
// filled one reads its empty fields as 0.
class Ipv4AddressEdit : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kOctets = 4;

  explicit Ipv4AddressEdit(QWidget* parent = nullptr);

  bool IsBlank() const;
  // Dotted decimal, empty fields as 0 ("0.0.0.0" when blank).
  QString Address() const;
  // Shows an address text. Dotted decimal fields are read as decimal
  // numbers (224.001.001.001 shows 224.1.1.1); other forms the address
  // parser takes are shown as the address they spell; anything else clears.
  void SetAddress(const QString& text);
  void Clear();

  QLineEdit* Octet(int index) const { return octets_[static_cast<std::size_t>(index)]; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SetOctets(const std::array<int, kOctets>& values);
  // A dotted address pasted into an octet; false when `text` is none.
  bool PasteAddress(const QString& text);
  int IndexOf(QObject* watched) const;

  std::array<QLineEdit*, kOctets> octets_{};
  int dotClosesOctet_ = -1;  // the octet the caret moved to after a third digit
};

}  // namespace tidewell::ui
