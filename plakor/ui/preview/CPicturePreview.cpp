#include "plakor/ui/preview/CPicturePreview.h"

#include <QFile>
#include <QPainter>

CPicturePreview::CPicturePreview(QWidget* parent) : QWidget(parent) {}

bool CPicturePreview::LoadPictureFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  QImage image;
  if (!image.loadFromData(file.readAll())) return false;
  picture_ = std::move(image);
  return true;
}

bool CPicturePreview::LoadPictureData(const QByteArray& data) {
  picture_ = QImage::fromData(data);
  return !picture_.isNull();
}

void CPicturePreview::ShowPicture() { update(); }

void CPicturePreview::StopAnimation() {}

void CPicturePreview::ReleasePicture() {
  picture_ = QImage();
  update();
}

void CPicturePreview::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().window());
  if (picture_.isNull()) return;
  QSize size = picture_.size();
  if (size.width() > width() || size.height() > height()) size.scale(this->size(), Qt::KeepAspectRatio);
  const QRect target(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
  painter.drawImage(target, picture_);
}
