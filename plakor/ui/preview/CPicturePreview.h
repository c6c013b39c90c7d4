#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QWidget>

// Shows one picture scaled down to fit the control.
class CPicturePreview : public QWidget {
  Q_OBJECT

 public:
  explicit CPicturePreview(QWidget* parent = nullptr);
  bool LoadPictureFile(const QString& path);     // false: the previous picture stays
  bool LoadPictureData(const QByteArray& data);  // false: the control is empty
  void ShowPicture();
  void StopAnimation();
  void ReleasePicture();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage picture_;
};
