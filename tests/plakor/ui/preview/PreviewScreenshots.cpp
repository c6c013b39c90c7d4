// Writes the picture preview's screenshots into the folder given as the only
// argument: a still picture shrunk into the editor's picture area, and one
// frame of an animated GIF.
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <cstdio>

#include "tests/plakor/ui/preview/PreviewTestSupport.h"
#include "tests/support/GifBuilder.h"
#include "plakor/ui/preview/CPicturePreview.h"
#include "common/ui/uikit/Screenshots.h"

namespace {

// Size of the ad editor's picture area.
const QSize kPictureArea(320, 200);

QByteArray StillPicture() {
  QImage image(800, 450, QImage::Format_RGB32);
  QPainter painter(&image);
  QLinearGradient sky(0, 0, 0, 450);
  sky.setColorAt(0, QColor(30, 90, 170));
  sky.setColorAt(1, QColor(250, 200, 120));
  painter.fillRect(image.rect(), sky);
  painter.setBrush(QColor(250, 240, 200));
  painter.setPen(Qt::NoPen);
  painter.drawEllipse(QPoint(600, 140), 70, 70);
  painter.setPen(Qt::white);
  QFont font = painter.font();
  font.setPixelSize(72);
  font.setBold(true);
  painter.setFont(font);
  painter.drawText(image.rect().adjusted(40, 0, 0, -60), Qt::AlignLeft | Qt::AlignBottom, "800 x 450");
  painter.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "jpeg", 90);
  return bytes;
}

// A pale backdrop, then three blocks appearing one after the other.
QByteArray AnimatedGif() {
  testsupport::GifBuilder gif(160, 100, {0xFFF4D6, 0xD03030, 0x30A040, 0x3050D0});
  gif.Loop().Control(50, 1).Fill(0, 0, 160, 100, 0);
  for (int i = 0; i < 3; ++i)
    gif.Control(50, 1).Fill(static_cast<std::uint16_t>(10 + 50 * i), 25, 40, 50, static_cast<std::uint8_t>(1 + i));
  return previewtest::FromBytes(gif.Bytes());
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QDir folder;
  if (const int failed = uikit::PrepareScreenshotFolder(argc, argv, folder)) return failed;

  // A hand-driven clock: the picture shows a chosen frame, not whatever the
  // timer reached.
  auto clock = std::make_shared<previewtest::ManualScheduler::State>();
  CPicturePreview preview(std::make_unique<previewtest::ManualScheduler>(clock), nullptr);
  preview.resize(kPictureArea.width(), kPictureArea.height() + preview.DetailsHeight());
  preview.show();
  bool ok = preview.LoadPictureData(StillPicture());
  preview.ShowPicture();
  ok = ok && uikit::SaveScreenshot(preview.grab().toImage(), folder,
                                  "preview_still_scaled.png");

  ok = ok && preview.LoadPictureData(AnimatedGif());
  preview.ShowPicture();
  // The third frame: backdrop and two of the three blocks.
  for (int step = 0; step < 2 && clock->pending; ++step) {
    auto next = std::move(clock->pending);
    clock->pending = nullptr;
    next();
  }
  ok = ok && uikit::SaveScreenshot(preview.grab().toImage(), folder,
                                  "preview_animated_frame.png");
  preview.StopAnimation();

  // The details of a picture longer than the boxes receive, and the reason
  // a cut file is not shown.
  QImage big(600, 440, QImage::Format_RGB32);
  big.fill(QColor(40, 120, 200));
  QPainter painter(&big);
  painter.fillRect(60, 60, 480, 320, QColor(250, 210, 90));
  painter.end();
  QByteArray bmp;
  QBuffer buffer(&bmp);
  buffer.open(QIODevice::WriteOnly);
  big.save(&buffer, "bmp");
  ok = ok && preview.LoadPictureData(bmp);
  preview.ShowPicture();
  ok = ok && uikit::SaveScreenshot(preview.grab().toImage(), folder, "preview_picture_details.png");
  preview.LoadPictureData(bmp.left(bmp.size() / 2));
  ok = ok && uikit::SaveScreenshot(preview.grab().toImage(), folder, "preview_not_shown_reason.png");
  return ok ? 0 : 1;
}
