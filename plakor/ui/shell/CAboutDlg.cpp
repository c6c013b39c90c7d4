/*
 * Builds the About dialog: an icon spanning three text rows, and a default button that accepts the
 * dialog, all set on a grid.
 */
#include "plakor/ui/shell/CAboutDlg.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace plakor::ui {

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("CAboutDlg");
  setWindowTitle("About Plakor(&A)...");

  auto* icon = new QLabel(this);
  // The resource picture is scaled to fit 32x32 and keeps its shape, so its longer side ends up 32
  // pixels whatever size it is stored at.
  icon->setPixmap(QPixmap(":/plakor/plakor.png").scaled(32, 32, Qt::KeepAspectRatio,
                                                         Qt::SmoothTransformation));
  auto* product = new QLabel("Plakor", this);
  auto* purpose = new QLabel("Ad stream sender", this);
  auto* version = new QLabel(kProductVersion, this);
  version->setObjectName("VersionLabel");
  auto* ok = new QPushButton("确定", this);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);

  auto* layout = new QGridLayout(this);
  layout->addWidget(icon, 0, 0, 3, 1, Qt::AlignTop);
  layout->addWidget(product, 0, 1);
  layout->addWidget(purpose, 1, 1);
  layout->addWidget(version, 2, 1);
  layout->addWidget(ok, 0, 2, Qt::AlignTop);
  layout->setColumnStretch(1, 1);
  // SetFixedSize pins the dialog to its layout's size hint, so it cannot be resized.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

}  // namespace plakor::ui
