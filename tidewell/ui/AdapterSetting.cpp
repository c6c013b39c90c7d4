#include "tidewell/ui/AdapterSetting.h"

#include <QSettings>

namespace tidewell::ui {
namespace {

constexpr const char* kOrganisation = "Kestrion";
constexpr const char* kApplication = "IPTV";
constexpr const char* kAdapterKey = "eth";

}  // namespace

std::optional<QString> ReadAdapterSetting() {
  QSettings settings(kOrganisation, kApplication);
  const QVariant value = settings.value(kAdapterKey);
  if (!value.isValid()) return std::nullopt;
  return value.toString();
}

void StoreAdapterSetting(const QString& text) {
  QSettings settings(kOrganisation, kApplication);
  settings.setValue(kAdapterKey, text);
  settings.sync();
}

}  // namespace tidewell::ui
