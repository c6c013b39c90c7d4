/*
 * Reads and writes the stored adapter text in the per-user settings named in CRegedit.h, opening a
 * fresh QSettings object for each call.
 */
#include "plakor/ui/shell/CRegedit.h"

#include <QSettings>
#include <QString>

namespace plakor::ui {

std::optional<std::string> CRegedit::ReadAdapterSetting() const {
  QSettings settings(kSettingsOrganisation, kSettingsApplication);
  const QVariant value = settings.value(kValueName);
  // A missing value, or one that cannot become text, reads as no setting.
  if (!value.isValid() || !value.canConvert<QString>()) return std::nullopt;
  const QByteArray bytes = value.toString().toUtf8();
  // The UTF-8 size must stay strictly below kReadBufferBytes, so a value of exactly that many
  // bytes is refused as well.
  if (static_cast<std::size_t>(bytes.size()) >= kReadBufferBytes) return std::nullopt;
  return bytes.toStdString();
}

bool CRegedit::StoreAdapterSetting(std::string_view text) {
  QSettings settings(kSettingsOrganisation, kSettingsApplication);
  settings.setValue(kValueName,
                    QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  // sync writes at once, so status() reports a failed store to the caller now rather than at a
  // later write.
  settings.sync();
  return settings.status() == QSettings::NoError;
}

}  // namespace plakor::ui
