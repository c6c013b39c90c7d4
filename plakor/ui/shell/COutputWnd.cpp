/*
 * The "Send Status" dock: a tab widget with a status list and a warnings list, both COutputList
 * views that copy the selected lines (or all of them) and save every line to a file. AddStatusLine
 * only hands a line to queue_. AppendLine adds one line to the status list, keeps the view at the
 * bottom only if it already was there, and passes warning lines to NoteWarning. NoteWarning
 * mirrors the entries of warnings_ row for row into the second tab and shows their count in its
 * title.
 */
#include "plakor/ui/shell/COutputWnd.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QScrollBar>
#include <QTabWidget>

#include "common/files/AtomicFileSave.h"

namespace plakor::ui {

COutputList::COutputList(QWidget* parent) : QListWidget(parent) {
  setSelectionMode(QAbstractItemView::ExtendedSelection);  // several lines to copy
  setSortingEnabled(false);
  setUniformItemSizes(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

// Selected lines in list order; with none selected, every line, so Copy on a list that has lines
// never gives empty text. The lines are joined with '\n', with none after the last.
QString COutputList::CopyText() const {
  QStringList lines;
  for (int i = 0; i < count(); ++i) {
    if (item(i)->isSelected()) lines << item(i)->text();
  }
  if (lines.isEmpty()) {
    for (int i = 0; i < count(); ++i) lines << item(i)->text();
  }
  return lines.join('\n');
}

// Each line gets its own '\n', so the file ends with one. Returns an empty string on success,
// otherwise the save's description of the failure for the caller to show.
QString COutputList::SaveTo(const QString& path) const {
  QStringList lines;
  for (int i = 0; i < count(); ++i) lines << item(i)->text() + '\n';
  const std::string target = QFile::encodeName(path).toStdString();
  const files::SaveOutcome saved = files::SaveFileAtomically(target, lines.join(QString()).toStdString());
  return saved.Ok() ? QString() : QString::fromStdString(saved.Describe(target));
}

void COutputList::keyPressEvent(QKeyEvent* event) {
  // The platform's copy shortcut goes through CopyText; every other key keeps the list's own
  // handling.
  if (event->matches(QKeySequence::Copy)) {
    QApplication::clipboard()->setText(CopyText());
    event->accept();
    return;
  }
  QListWidget::keyPressEvent(event);
}

void COutputList::contextMenuEvent(QContextMenuEvent* event) {
  setFocus(Qt::MouseFocusReason);
  QMenu menu(this);
  menu.addAction("Copy", this, [this] { QApplication::clipboard()->setText(CopyText()); });
  menu.addAction("Save as...", this, [this] {
    const QString path = QFileDialog::getSaveFileName(this, "Save the lines", QString(), "Text (*.txt)");
    // A cancelled dialog gives an empty path: nothing is written.
    if (path.isEmpty()) return;
    const QString failed = SaveTo(path);
    if (!failed.isEmpty()) QMessageBox::warning(this, "Plakor", failed);
  });
  menu.exec(event->globalPos());
}

COutputWnd::COutputWnd(QWidget* parent) : QDockWidget(tr("Send Status"), parent) {
  setObjectName("SendStatusPane");
  setFeatures(QDockWidget::DockWidgetMovable);  // resizable, never closed or floated
  tabs_ = new QTabWidget(this);
  tabs_->setObjectName("StatusTabs");
  tabs_->setDocumentMode(true);
  list_ = new COutputList(tabs_);
  list_->setObjectName("StatusList");
  warningList_ = new COutputList(tabs_);
  warningList_->setObjectName("WarningList");
  tabs_->addTab(list_, "Status");
  tabs_->addTab(warningList_, "Warnings");
  setWidget(tabs_);
}

// Lines of other threads are queued; the queue keeps their order.
void COutputWnd::AddStatusLine(std::string_view line) { queue_.AddLine(line); }

void COutputWnd::AppendLine(const QString& text) {
  // An operator who scrolled up to read keeps his place.
  QScrollBar* bar = list_->verticalScrollBar();
  // Read before the add: a list with no scroll range has value 0 and maximum 0, so it counts as
  // following.
  const bool following = bar->value() >= bar->maximum();
  list_->addItem(text);
  // Past kMaxLines the whole list is emptied, the new line too; last is then -1, so the selection
  // step is skipped.
  if (list_->count() > kMaxLines) list_->clear();
  const int last = list_->count() - 1;
  if (last >= 0 && following) {
    list_->setCurrentRow(last, QItemSelectionModel::ClearAndSelect);
    list_->scrollToItem(list_->item(last));
  }
  if (IsWarningLine(text.toStdString())) NoteWarning(text);
}

void COutputWnd::NoteWarning(const QString& text) {
  const StatusWarnings::Added added = warnings_.Add(text.toStdString());
  // The oldest row goes with the oldest entry so row numbers keep matching entry indexes; takeItem
  // gives the item back, so it is deleted here.
  if (added.droppedOldest) delete warningList_->takeItem(0);
  const std::size_t index = added.index;
  const QString shown = QString::fromStdString(StatusWarnings::Shown(warnings_.Entries()[index]));
  // An index inside the list names an existing entry whose text changed; a larger one is a new
  // entry, appended.
  if (static_cast<int>(index) < warningList_->count()) {
    warningList_->item(static_cast<int>(index))->setText(shown);
  } else {
    warningList_->addItem(shown);
  }
  // Tab 1 is the Warnings tab, added second in the constructor.
  tabs_->setTabText(1, QString("Warnings (%1)").arg(warnings_.Entries().size()));
}

QStringList COutputWnd::Lines() const {
  QStringList lines;
  for (int i = 0; i < list_->count(); ++i) lines << list_->item(i)->text();
  return lines;
}

QStringList COutputWnd::Warnings() const {
  QStringList lines;
  for (int i = 0; i < warningList_->count(); ++i) lines << warningList_->item(i)->text();
  return lines;
}

}  // namespace plakor::ui
