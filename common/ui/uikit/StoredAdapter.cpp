/*
 * Keeps the adapter text in the per-user QSettings of the given organisation and application;
 * every call opens the settings anew, so nothing is cached between calls.
 */
#include "common/ui/uikit/StoredAdapter.h"

#include <QSettings>
#include <QString>

namespace uikit {

std::optional<std::string> StoredAdapter::ReadAdapterSetting() const {
  QSettings settings(organisation_, application_);
  const QVariant value = settings.value(kValueName);
  if (!value.isValid() || !value.canConvert<QString>()) return std::nullopt;
  const QByteArray bytes = value.toString().toUtf8();
  // The length is counted in UTF-8 bytes: 127 bytes pass, while 128 would leave no room for a
  // reader's terminating zero.
  if (static_cast<std::size_t>(bytes.size()) >= kReadBufferBytes) return std::nullopt;
  return bytes.toStdString();
}

bool StoredAdapter::StoreAdapterSetting(std::string_view text) const {
  QSettings settings(organisation_, application_);
  settings.setValue(kValueName, QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  settings.sync();
  return settings.status() == QSettings::NoError;
}

}  // namespace uikit
