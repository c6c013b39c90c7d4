#pragma once

#include <QString>
#include <QWidget>

class QListWidget;
class QPushButton;

namespace tidewell::ui {

// Notices and errors the operator must not miss (a failed reload, a file
// read in part, channels not on the air, a failed save). Each stays until
// the operator dismisses it or its condition ends; the log pane's rules
// (20 lines, Stop Print) do not touch them. Hidden while empty.
class NoticePane : public QWidget {
  Q_OBJECT

 public:
  explicit NoticePane(QWidget* parent = nullptr);

  // Shows `text` under `key`, in place of an earlier notice of that key.
  void Show(const QString& key, const QString& text);
  // The condition of `key` ended.
  void Clear(const QString& key);
  QString Text(const QString& key) const;
  QStringList Texts() const;

 private:
  void DismissSelected();
  void UpdateLook();
  int Find(const QString& key) const;

  QListWidget* list_ = nullptr;
  QPushButton* dismiss_ = nullptr;
};

}  // namespace tidewell::ui
