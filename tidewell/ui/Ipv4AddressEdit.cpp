/*
 * Builds the address input from four validated line edits and steers the caret between them
 * through one event filter. dotClosesOctet_ links the two paths: the textEdited handler sets it
 * when a third digit moves focus on, and the filter reads and clears it on the next key, so a "."
 * or Backspace right after that jump acts on the octet just finished. SetAddress reads dotted
 * decimal first and falls back to the shared address parser.
 */
#include "tidewell/ui/Ipv4AddressEdit.h"

#include <arpa/inet.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QStringList>

#include "common/sink/Ipv4Address.h"

namespace tidewell::ui {
namespace {

constexpr int kOctetMax = 255;
constexpr int kOctetDigits = 3;

}  // namespace

Ipv4AddressEdit::Ipv4AddressEdit(QWidget* parent) : QWidget(parent) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  for (int i = 0; i < kOctets; ++i) {
    auto* octet = new QLineEdit(this);
    octet->setValidator(new QIntValidator(0, kOctetMax, octet));
    octet->setMaxLength(kOctetDigits);
    octet->setAlignment(Qt::AlignCenter);
    // Keys and focus changes of each octet reach eventFilter first.
    octet->installEventFilter(this);
    octet->setAccessibleName(tr("Multicast octet %1").arg(i + 1));
    octets_[static_cast<std::size_t>(i)] = octet;
    layout->addWidget(octet, 1);
    if (i + 1 < kOctets) layout->addWidget(new QLabel(QStringLiteral("."), this));
    // A third digit completes the field: the caret moves on as in an IP control.
    connect(octet, &QLineEdit::textEdited, this, [this, octet, i](const QString& text) {
      // The validator lets 256-999 through as unfinished input; an octet
      // never holds more than 255.
      if (text.toInt() > kOctetMax) octet->setText(QString::number(kOctetMax));
      // Uses the typed text, so a capped "999" still counts as three digits and moves on.
      if (text.size() == kOctetDigits && i + 1 < kOctets) {
        Octet(i + 1)->setFocus();
        Octet(i + 1)->selectAll();
        // The "." the operator types next closes the octet just completed.
        dotClosesOctet_ = i + 1;
      }
    });
  }
  setFocusProxy(octets_[0]);
}

bool Ipv4AddressEdit::IsBlank() const {
  for (const QLineEdit* octet : octets_)
    if (!octet->text().isEmpty()) return false;
  return true;
}

QString Ipv4AddressEdit::Address() const {
  QStringList parts;
  for (const QLineEdit* octet : octets_) parts << QString::number(octet->text().toInt());
  return parts.join(QLatin1Char('.'));
}

void Ipv4AddressEdit::SetAddress(const QString& text) {
  const QStringList parts = text.split(QLatin1Char('.'));
  std::array<int, kOctets> values{};
  bool dotted = parts.size() == kOctets;
  for (int i = 0; dotted && i < kOctets; ++i) {
    bool ok = false;
    values[static_cast<std::size_t>(i)] = parts[i].toInt(&ok, 10);
    dotted = ok && values[static_cast<std::size_t>(i)] >= 0 &&
             values[static_cast<std::size_t>(i)] <= kOctetMax;
  }
  if (!dotted) {
    const QByteArray bytes = text.toLatin1();
    const std::uint32_t address = sink::InetAddr(std::string_view(bytes.constData(), bytes.size()));
    // Text the parser rejects empties all four fields.
    if (address == sink::kNoneAddress) {
      Clear();
      return;
    }
    // The parser gives network order; in host order the first octet is the top byte, so 0xE0010101
    // becomes 224, 1, 1, 1.
    const std::uint32_t host = ntohl(address);
    for (int i = 0; i < kOctets; ++i)
      values[static_cast<std::size_t>(i)] = static_cast<int>((host >> (24 - 8 * i)) & 0xFFu);
  }
  SetOctets(values);
}

void Ipv4AddressEdit::Clear() {
  for (QLineEdit* octet : octets_) octet->clear();
}

void Ipv4AddressEdit::SetOctets(const std::array<int, kOctets>& values) {
  for (int i = 0; i < kOctets; ++i)
    octets_[static_cast<std::size_t>(i)]->setText(
        QString::number(values[static_cast<std::size_t>(i)]));
}

int Ipv4AddressEdit::IndexOf(QObject* watched) const {
  for (int i = 0; i < kOctets; ++i)
    if (octets_[static_cast<std::size_t>(i)] == watched) return i;
  return -1;
}

bool Ipv4AddressEdit::PasteAddress(const QString& text) {
  const QString trimmed = text.trimmed();
  // Clipboard text without a "." is left to the octet's own paste.
  if (!trimmed.contains(QLatin1Char('.'))) return false;
  SetAddress(trimmed);
  return true;
}

bool Ipv4AddressEdit::eventFilter(QObject* watched, QEvent* event) {
  const int index = IndexOf(watched);
  // Leaving the octet the caret jumped to ends the jump's special handling of "." and Backspace.
  if (index >= 0 && event->type() == QEvent::FocusOut && dotClosesOctet_ == index)
    dotClosesOctet_ = -1;
  if (index < 0 || event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
  const auto* key = static_cast<QKeyEvent*>(event);
  QLineEdit* octet = Octet(index);
  const bool closedAlready = dotClosesOctet_ == index;
  // Read and then cleared, so only the very next key after the jump sees it.
  dotClosesOctet_ = -1;
  // A whole address pasted into one octet fills the four.
  if (key->matches(QKeySequence::Paste) &&
      PasteAddress(QGuiApplication::clipboard()->text()))
    return true;
  if (key->key() == Qt::Key_Period || key->key() == Qt::Key_Space) {
    // After a third digit the caret moved on by itself: this "." ends the
    // octet already ended and moves no further.
    if (closedAlready || index + 1 >= kOctets) return true;
    // A "." in an empty octet stays put, so it cannot skip a field.
    if (!octet->text().isEmpty()) {
      Octet(index + 1)->setFocus();
      Octet(index + 1)->selectAll();
    }
    return true;
  }
  // Right after the caret moved on by itself, Backspace takes back the
  // digit just typed, not the next octet's old value.
  if (key->key() == Qt::Key_Backspace && closedAlready && index > 0) {
    Octet(index - 1)->setFocus();
    Octet(index - 1)->end(false);
    Octet(index - 1)->backspace();
    return true;
  }
  // Backspace at the start of a field, with nothing selected, moves to the end of the previous
  // octet without erasing.
  if (key->key() == Qt::Key_Backspace && octet->cursorPosition() == 0 &&
      !octet->hasSelectedText() && index > 0) {
    Octet(index - 1)->setFocus();
    Octet(index - 1)->end(false);
    return true;
  }
  if (key->key() == Qt::Key_Right && octet->cursorPosition() == octet->text().size() &&
      index + 1 < kOctets) {
    Octet(index + 1)->setFocus();
    Octet(index + 1)->home(false);
    return true;
  }
  if (key->key() == Qt::Key_Left && octet->cursorPosition() == 0 && index > 0) {
    Octet(index - 1)->setFocus();
    Octet(index - 1)->end(false);
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace tidewell::ui
