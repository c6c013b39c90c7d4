#pragma once

#include <optional>

#include <QString>

#include "tidewell/ChannelEdit.h"
#include "tidewell/ChannelEntry.h"

class QWidget;

namespace tidewell::ui {

struct TidewellWidgets;

// What the fields of the form hold, in the terms of ChannelEdit: numbers
// as typed, texts as the GBK bytes the file stores.
struct FormRead {
  std::optional<ChannelForm> form;
  QString refusal;            // why the form could not be read
  QWidget* field = nullptr;   // the field to correct
};
FormRead ReadChannelForm(const TidewellWidgets& w);

// Fills the fields from a channel of the table.
void WriteChannelForm(const TidewellWidgets& w, const ChannelEntry& entry);

}  // namespace tidewell::ui
