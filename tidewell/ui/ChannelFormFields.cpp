/*
 * Moves a channel between the form's widgets and a ChannelForm. Reading stops at the first field
 * it refuses, leaving the form empty and recording the refusal and the widget to correct. Writing
 * fills each widget from a table entry, decoding its GBK texts.
 */
#include "tidewell/ui/ChannelFormFields.h"

#include <QCheckBox>
#include <QLineEdit>

#include "tidewell/ui/EntryText.h"
#include "tidewell/ui/Ipv4AddressEdit.h"
#include "tidewell/ui/TidewellLayout.h"
#include "common/ui/uikit/BoxText.h"

namespace tidewell::ui {
namespace {

bool ReadNumber(QLineEdit* field, const char* label, std::uint64_t& value, FormRead& read) {
  const QByteArray text = field->text().toLatin1();
  // Any text the parser refuses gives one message that names the field.
  if (const auto number = ReadFieldNumber(std::string_view(text.constData(), text.size()))) {
    value = *number;
    return true;
  }
  read.refusal = QStringLiteral("Please enter a positive whole number for %1.")
                     .arg(QLatin1String(label));
  read.field = field;
  return false;
}

bool ReadText(QLineEdit* field, const char* label, std::size_t maxBytes, std::string& bytes,
              FormRead& read) {
  const TextRefusal refusal = CheckEntryText(field->text(), maxBytes, bytes);
  if (refusal == TextRefusal::kNone) return true;
  read.refusal = RefusalMessage(refusal, QLatin1String(label), maxBytes);
  read.field = field;
  return false;
}

}  // namespace

FormRead ReadChannelForm(const TidewellWidgets& w) {
  FormRead read;
  ChannelForm form;
  // The checks short-circuit in the order Number, Port, Group, Name, Remark, so only the first bad
  // field is reported and later fields are not read.
  if (!ReadNumber(w.numberEdit, "Number", form.number, read) ||
      !ReadNumber(w.portEdit, "Port", form.port, read) ||
      !ReadNumber(w.groupEdit, "Group", form.group, read) ||
      !ReadText(w.nameEdit, "Name", kMaxNameBytes, form.name, read) ||
      !ReadText(w.remarkEdit, "Remark", kMaxRemarkBytes, form.remark, read))
    return read;
  // The address is not checked here: blankness is passed as a flag, and empty octets read as 0.
  form.addressBlank = w.addressEdit->IsBlank();
  form.address = w.addressEdit->Address().toStdString();
  form.hd = w.hdBox->isChecked();
  read.form = std::move(form);
  return read;
}

void WriteChannelForm(const TidewellWidgets& w, const ChannelEntry& entry) {
  w.numberEdit->setText(QString::number(entry.number));
  w.nameEdit->setText(uikit::FromGbk(entry.name));
  w.addressEdit->SetAddress(uikit::FromGbk(entry.address));
  w.portEdit->setText(QString::number(entry.port));
  w.remarkEdit->setText(uikit::FromGbk(entry.remark));
  w.groupEdit->setText(QString::number(entry.group));
  // Any hd value above 0 checks the box.
  w.hdBox->setChecked(entry.hd > 0);
}

}  // namespace tidewell::ui
