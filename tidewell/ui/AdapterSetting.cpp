/*
 * Fills the adapter box and reads the stored choice: "Default" always sits at index 0 and stays
 * selected unless the stored text matches an entry exactly, case included.
 */
#include "tidewell/ui/AdapterSetting.h"

#include <QComboBox>

#include "common/sink/Ipv4Address.h"

namespace tidewell::ui {
namespace {

constexpr const char* kApplication = "IPTV";

}  // namespace

uikit::StoredAdapter StoredSendingAdapter() { return uikit::StoredAdapter(uikit::kSettingsOrganisation, kApplication); }

std::uint32_t FillAdapterBox(QComboBox* box, const QStringList& adapters) {
  box->addItem(QString::fromUtf8(sink::kDefaultAdapterText.data(),
                                 static_cast<qsizetype>(sink::kDefaultAdapterText.size())));
  box->addItems(adapters);
  box->setCurrentIndex(0);
  const std::optional<std::string> stored = StoredSendingAdapter().ReadAdapterSetting();
  if (!stored) return sink::kAnyAddress;
  const int index =
      box->findText(QString::fromStdString(*stored), Qt::MatchExactly | Qt::MatchCaseSensitive);
  // A stored adapter that is no longer offered leaves "Default" selected and binds to any address.
  if (index < 0) return sink::kAnyAddress;
  box->setCurrentIndex(index);
  // The matched text is parsed with any address as the fallback.
  return sink::ApplyAdapterText(*stored, sink::kAnyAddress);
}

}  // namespace tidewell::ui
