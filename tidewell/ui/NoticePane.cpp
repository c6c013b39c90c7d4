/*
 * Keeps each notice as a list item whose key sits in Qt::UserRole, found by a linear search. Show
 * rewrites the item for a key or appends a new one; Clear and Dismiss delete one. Each change ends
 * in UpdateLook, which tints the list and enables Dismiss only while the list holds items.
 */
#include "tidewell/ui/NoticePane.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>

namespace tidewell::ui {
namespace {

constexpr int kKeyRole = Qt::UserRole;
constexpr int kVisibleNotices = 3;

}  // namespace

NoticePane::NoticePane(QWidget* parent) : QWidget(parent) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  list_ = new QListWidget(this);
  list_->setObjectName(QStringLiteral("noticeList"));
  list_->setWordWrap(true);
  // Leaves room for three lines of text plus 8 pixels, however many notices there are.
  list_->setFixedHeight(list_->fontMetrics().height() * kVisibleNotices + 8);
  dismiss_ = new QPushButton(QStringLiteral("Dismiss"), this);
  dismiss_->setObjectName(QStringLiteral("dismissButton"));
  dismiss_->setAutoDefault(false);
  layout->addWidget(list_, 1);
  layout->addWidget(dismiss_, 0, Qt::AlignTop);
  connect(dismiss_, &QPushButton::clicked, this, &NoticePane::DismissSelected);
  UpdateLook();
}

// A note, not a log, while it holds notices; plain while empty.
void NoticePane::UpdateLook() {
  const bool any = list_->count() > 0;
  QPalette palette = list_->palette();
  palette.setColor(QPalette::Base, any ? QColor(0xFF, 0xF4, 0xCE)
                                       : this->palette().color(QPalette::Window));
  list_->setPalette(palette);
  dismiss_->setEnabled(any);
}

int NoticePane::Find(const QString& key) const {
  for (int i = 0; i < list_->count(); ++i)
    if (list_->item(i)->data(kKeyRole).toString() == key) return i;
  return -1;
}

void NoticePane::Show(const QString& key, const QString& text) {
  const int at = Find(key);
  // A new item created with the list as its parent is appended at the end.
  QListWidgetItem* item = at >= 0 ? list_->item(at) : new QListWidgetItem(list_);
  item->setText(text);
  item->setToolTip(text);
  item->setData(kKeyRole, key);
  // Every notice is drawn in the same dark red.
  item->setForeground(QColor(0x9C, 0x1C, 0x1C));
  UpdateLook();
}

void NoticePane::Clear(const QString& key) {
  const int at = Find(key);
  // takeItem hands the item back to the caller, so it is deleted here; an unknown key changes
  // nothing.
  if (at >= 0) delete list_->takeItem(at);
  UpdateLook();
}

QString NoticePane::Text(const QString& key) const {
  const int at = Find(key);
  return at >= 0 ? list_->item(at)->text() : QString();
}

QStringList NoticePane::Texts() const {
  QStringList texts;
  for (int i = 0; i < list_->count(); ++i) texts << list_->item(i)->text();
  return texts;
}

// The highlighted notice, else the oldest one.
void NoticePane::DismissSelected() {
  QListWidgetItem* item = list_->currentItem();
  if (item == nullptr && list_->count() > 0) item = list_->item(0);
  if (item != nullptr) delete list_->takeItem(list_->row(item));
  UpdateLook();
}

}  // namespace tidewell::ui
