#include "ui/shell/COutputWnd.h"

#include <QMouseEvent>
#include <QTabWidget>


namespace plakor::ui {

COutputList::COutputList(QWidget* parent) : QListWidget(parent) {
  setObjectName("StatusList");
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSortingEnabled(false);
  setUniformItemSizes(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void COutputList::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) {
    setFocus(Qt::MouseFocusReason);
    event->accept();
    return;
  }
  QListWidget::mousePressEvent(event);
}

COutputWnd::COutputWnd(QWidget* parent) : QDockWidget(tr("Send Status"), parent) {
  setObjectName("SendStatusPane");
  setFeatures(QDockWidget::DockWidgetMovable);  // resizable, never closed or floated
  tabs_ = new QTabWidget(this);
  tabs_->setObjectName("StatusTabs");
  tabs_->setDocumentMode(true);
  list_ = new COutputList(tabs_);
  tabs_->addTab(list_, "Status");
  setWidget(tabs_);
}

// Lines of other threads are queued; the queue keeps their order.
void COutputWnd::AddStatusLine(std::string_view line) { queue_.AddLine(line); }

void COutputWnd::AppendLine(const QString& text) {
  list_->addItem(text);
  if (list_->count() > kMaxLines) list_->clear();
  const int last = list_->count() - 1;
  if (last >= 0) {
    list_->setCurrentRow(last);
    list_->scrollToItem(list_->item(last));
  }
}

QStringList COutputWnd::Lines() const {
  QStringList lines;
  for (int i = 0; i < list_->count(); ++i) lines << list_->item(i)->text();
  return lines;
}

}  // namespace plakor::ui
