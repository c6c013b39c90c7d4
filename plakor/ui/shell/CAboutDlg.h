#pragma once

// CAboutDlg: the "About Plakor" box.

#include <QDialog>

namespace plakor::ui {

inline constexpr const char* kProductVersion = "V1.07";

// "About Plakor": icon, product name, version.
class CAboutDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CAboutDlg(QWidget* parent = nullptr);
};

}  // namespace plakor::ui
