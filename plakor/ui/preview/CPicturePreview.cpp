#include "ui/preview/CPicturePreview.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPaintEvent>
#include <QPainter>
#include <cmath>
#include <span>
#include <string>

#include "files/BoundedFileReader.h"
#include "picture/BmpLayout.h"
#include "picture/GifBlockWalk.h"
#include "ui/preview/FrameScheduler.h"
#include "ui/preview/GifFrameSource.h"
#include "ui/preview/PictureFit.h"

namespace {

constexpr int kBytesPerPixel = 4;
// Qt refuses any single decoded image above this, whatever the file claims.
constexpr int kAllocationLimitMegabytes =
    static_cast<int>(CPicturePreview::kMaxDecodedPixels * kBytesPerPixel / (1024 * 1024));

qint64 Pixels(QSize size) { return qint64{size.width()} * size.height(); }

// The size the canvas keeps of a picture: the picture's own, or scaled down
// with its aspect ratio to at most kMaxCanvasPixels.
QSize CanvasSize(QSize picture) {
  if (Pixels(picture) <= CPicturePreview::kMaxCanvasPixels) return picture;
  const double factor = std::sqrt(double(CPicturePreview::kMaxCanvasPixels) / double(Pixels(picture)));
  return QSize(std::max(1, int(picture.width() * factor)), std::max(1, int(picture.height() * factor)));
}

std::span<const std::uint8_t> Bytes(const QByteArray& data) {
  return {reinterpret_cast<const std::uint8_t*>(data.constData()), static_cast<std::size_t>(data.size())};
}

}  // namespace

CPicturePreview::CPicturePreview(QWidget* parent)
    : CPicturePreview(std::make_unique<TimerFrameScheduler>(), parent) {}

CPicturePreview::CPicturePreview(std::unique_ptr<FrameScheduler> scheduler, QWidget* parent)
    : QWidget(parent), scheduler_(std::move(scheduler)) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

CPicturePreview::~CPicturePreview() { StopAnimation(); }

bool CPicturePreview::LoadPictureFile(const QString& path) {
  return LoadPictureFile(QFile::encodeName(path).toStdString());
}

bool CPicturePreview::LoadPictureFile(const std::string& pathBytes) {
  // The shared reader opens without blocking and takes regular files only,
  // so a path naming a FIFO or a device never stalls the window.
  std::string bytes;
  if (!files::ReadWholeFile(pathBytes, kMaxPictureFileBytes, bytes).Ok())
    return false;
  if (bytes.empty()) return false;  // the picture shown stays
  return LoadPictureData(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

bool CPicturePreview::LoadPictureData(const QByteArray& data) {
  ReleasePicture();
  if (data.isEmpty()) return false;
  if (picture::IsGif(Bytes(data))) return LoadGif(data);

  // Anything else is told by its content, whatever the file is called; the
  // boxes take JPEG and BMP besides GIF, so nothing else is shown.
  QBuffer probe;
  probe.setData(data);
  probe.open(QIODevice::ReadOnly);
  const QByteArray format = QImageReader::imageFormat(&probe);
  if (format != "jpeg" && format != "bmp") return false;
  // Qt's BMP reader leaves missing rows as it found the memory: refuse a cut BMP.
  if (format == "bmp" && !picture::BmpPixelsComplete(Bytes(data))) return false;
  return LoadStill(data, format.constData());
}

bool CPicturePreview::LoadStill(const QByteArray& data, const char* format) {
  QBuffer buffer;
  buffer.setData(data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, format);
  reader.setAllocationLimit(kAllocationLimitMegabytes);
  QSize size = reader.size();
  // Qt reports a top-down BMP's stored, negative height; the picture is as
  // tall as its bottom-up copy.
  if (const auto bmp = picture::ReadBmpExtent(Bytes(data)); bmp && size.height() < 0)
    size = QSize(size.width(), -size.height());
  if (size.isEmpty()) return false;
  const QSize canvasSize = CanvasSize(size);
  if (canvasSize != size) {
    // JPEG decodes straight to the smaller size; others would need the
    // whole picture in memory first.
    if (Pixels(size) > kMaxDecodedPixels && !reader.supportsOption(QImageIOHandler::ScaledSize)) return false;
    reader.setScaledSize(canvasSize);
  }
  QImage image = reader.read();
  if (image.isNull()) return false;
  still_ = std::move(image);
  MakeCanvas(size, still_.size());
  return true;
}

bool CPicturePreview::LoadGif(const QByteArray& data) {
  const auto layout = picture::WalkGif(Bytes(data));
  if (!layout || layout->graphicBlocks.empty()) return false;
  const QSize size(layout->screen.width, layout->screen.height);
  if (size.isEmpty() || Pixels(size) > kMaxDecodedPixels) return false;

  // Plain Text Extensions count as graphic blocks but draw nothing: Qt's
  // reader skips them, as viewers do, so only images become frames.
  std::vector<std::chrono::milliseconds> durations;
  for (const auto& block : layout->graphicBlocks)
    if (block.isImage) durations.push_back(FrameDuration(block.delay));
  if (durations.empty()) return false;

  const QSize canvasSize = CanvasSize(size);
  auto source = std::make_unique<GifFrameSource>(data, canvasSize != size ? canvasSize : QSize(),
                                                 kAllocationLimitMegabytes);
  QImage first;
  if (!source->ReadNext(first)) return false;
  QImage second;
  if (layout->graphicBlocks.size() == 1 || durations.size() == 1 || !source->ReadNext(second)) {
    // One picture, or only one that decodes: a still picture.
    still_ = std::move(first);
    MakeCanvas(size, still_.size());
    return true;
  }
  // Only whether a second frame decodes mattered; playing starts afresh.
  source->Restart();
  frames_ = std::move(source);
  frameDurations_ = std::move(durations);
  MakeCanvas(size, canvasSize);
  return true;
}

void CPicturePreview::MakeCanvas(QSize pictureSize, QSize canvasSize) {
  pictureSize_ = pictureSize;
  canvas_ = QImage(canvasSize, QImage::Format_RGB32);
  canvas_.fill(palette().color(backgroundRole()));
  update();
}

void CPicturePreview::DrawOnCanvas(const QImage& picture) {
  canvas_.fill(palette().color(backgroundRole()));
  QPainter painter(&canvas_);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(canvas_.rect(), picture);
  painter.end();
  update();
}

void CPicturePreview::ShowPicture() {
  if (!HasCanvas()) return;
  if (!frames_) {
    if (!still_.isNull()) DrawOnCanvas(still_);
    return;
  }
  if (playing_) return;
  if (currentFrame_ < 0 && !AdvanceFrame()) return;
  DrawOnCanvas(frame_);
  playing_ = true;
  ScheduleNextFrame();
}

bool CPicturePreview::AdvanceFrame() {
  QImage next;
  const int following = currentFrame_ + 1;
  if (following < static_cast<int>(frameDurations_.size()) && frames_->ReadNext(next)) {
    currentFrame_ = following;
  } else {
    // After the last frame (or one that will not decode) the screen starts
    // blank again with the first frame.
    frames_->Restart();
    if (!frames_->ReadNext(next)) return false;
    currentFrame_ = 0;
  }
  frame_ = std::move(next);
  return true;
}

void CPicturePreview::StepAnimation() {
  if (!AdvanceFrame()) {
    StopAnimation();
    return;
  }
  DrawOnCanvas(frame_);
  ScheduleNextFrame();
}

void CPicturePreview::ScheduleNextFrame() {
  scheduler_->Schedule(frameDurations_[static_cast<std::size_t>(currentFrame_)], [this] { StepAnimation(); });
}

void CPicturePreview::StopAnimation() {
  scheduler_->Cancel();
  playing_ = false;
}

void CPicturePreview::ReleasePicture() {
  StopAnimation();
  frames_.reset();
  frameDurations_.clear();
  frame_ = QImage();
  still_ = QImage();
  canvas_ = QImage();
  currentFrame_ = -1;
  pictureSize_ = QSize();
  update();
}

void CPicturePreview::SetDrawingArea(const QRect& area) {
  drawingArea_ = area;
  update();
}

QRect CPicturePreview::DrawingArea() const { return drawingArea_.isNull() ? rect() : drawingArea_; }

QRect CPicturePreview::PictureTarget() const {
  return HasCanvas() ? FitPicture(pictureSize_, DrawingArea()) : QRect();
}

std::chrono::milliseconds CPicturePreview::FrameDuration(std::uint32_t delay) {
  // A frame without a control extension plays like one with delay 0, as
  // viewers do, instead of holding the animation for good.
  if (delay == picture::kNoGifDelay || delay < kShortestDelay) return kShortDelay;
  return std::chrono::milliseconds(std::int64_t{delay} * 10);
}

void CPicturePreview::paintEvent(QPaintEvent*) {
  if (!HasCanvas()) return;
  const QRect target = PictureTarget();
  if (target.isEmpty()) return;
  QPainter painter(this);
  if (target.size() != canvas_.size()) painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(target, canvas_);
}
