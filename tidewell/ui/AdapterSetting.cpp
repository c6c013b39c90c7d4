#include "tidewell/ui/AdapterSetting.h"

#include <QComboBox>

#include "common/sink/Ipv4Address.h"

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

std::uint32_t FillAdapterBox(QComboBox* box, const QStringList& adapters) {
  box->addItem(QLatin1String(kDefaultAdapter));
  box->addItems(adapters);
  box->setCurrentIndex(0);
  const std::optional<QString> stored = ReadAdapterSetting();
  if (!stored) return sink::kAnyAddress;
  const int index = box->findText(*stored, Qt::MatchExactly | Qt::MatchCaseSensitive);
  if (index < 0) return sink::kAnyAddress;
  box->setCurrentIndex(index);
  const QByteArray text = stored->toLatin1();
  return sink::ApplyAdapterText(std::string_view(text.constData(), text.size()),
                                sink::kAnyAddress);
}

}  // namespace tidewell::ui
