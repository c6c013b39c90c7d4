#include "ui/shell/COutputWnd.h"

#include <QMouseEvent>
#include <QTabWidget>
#include <QThread>

#include "ui/shell/StatusText.h"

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

void COutputWnd::AddStatusLine(std::string_view line) {
  bool post = false;
  {
    std::lock_guard lock(mutex_);
    if (queue_.size() >= kMaxQueuedLines) {
      ++dropped_;
    } else {
      queue_.emplace_back(line);
    }
    if (!appendPosted_) {
      appendPosted_ = true;
      post = true;
    }
  }
  if (QThread::currentThread() == thread()) {
    AppendQueuedLines();  // earlier lines of other threads first, then this one
  } else if (post) {
    QMetaObject::invokeMethod(this, [this] { AppendQueuedLines(); }, Qt::QueuedConnection);
  }
}

void COutputWnd::AppendQueuedLines() {
  std::deque<std::string> lines;
  std::size_t dropped = 0;
  {
    std::lock_guard lock(mutex_);
    lines.swap(queue_);
    dropped = dropped_;
    dropped_ = 0;
    appendPosted_ = false;
  }
  if (dropped != 0) AppendLine(QString("(%1 status lines dropped)").arg(dropped));
  for (const std::string& line : lines) AppendLine(DecodeStatusText(line));
}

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
