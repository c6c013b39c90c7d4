#include "plakor/ui/preview/CPicturePreview.h"

#include <QBuffer>
#include <QEvent>
#include <QFile>
#include <QImageReader>
#include <QPaintEvent>
#include <QPainter>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <span>
#include <string>

#include "common/files/BoundedFileReader.h"
#include "common/picture/BmpLayout.h"
#include "common/picture/GifBlockWalk.h"
#include "plakor/ui/preview/FrameScheduler.h"
#include "plakor/ui/preview/GifFrameSource.h"
#include "plakor/ui/preview/PictureFit.h"

using plakor::PreviewRefusal;

namespace {

constexpr int kBytesPerPixel = 4;
// Qt refuses any single decoded image above this, whatever the file claims.
constexpr int kAllocationLimitMegabytes =
    static_cast<int>(CPicturePreview::kMaxDecodedPixels * kBytesPerPixel / (1024 * 1024));
constexpr int kDetailsLines = 2;  // the details or the reason, then the note on the air limit
constexpr int kDetailsMargin = 2;
const QColor kWarningColour(0xC0, 0, 0);

qint64 Pixels(QSize size) { return qint64{size.width()} * size.height(); }

// At most kMaxCanvasPixels, scaled down with its aspect ratio.
QSize Bounded(QSize size) {
  if (Pixels(size) <= CPicturePreview::kMaxCanvasPixels) return size;
  const double factor = std::sqrt(double(CPicturePreview::kMaxCanvasPixels) / double(Pixels(size)));
  return QSize(std::max(1, int(size.width() * factor)), std::max(1, int(size.height() * factor)));
}

std::span<const std::uint8_t> Bytes(const QByteArray& data) {
  return {reinterpret_cast<const std::uint8_t*>(data.constData()), static_cast<std::size_t>(data.size())};
}

// The size every frame of an animation fits the cache at: `shown`, or
// scaled down alike in both directions until they all fit.
QSize FrameSizeWithinCache(QSize shown, std::size_t frames) {
  const qint64 wanted = Pixels(shown) * kBytesPerPixel * static_cast<qint64>(std::max<std::size_t>(frames, 1));
  if (wanted <= CPicturePreview::kMaxFrameCacheBytes) return shown;
  const double factor = std::sqrt(double(CPicturePreview::kMaxFrameCacheBytes) / double(wanted));
  return QSize(std::max(1, static_cast<int>(shown.width() * factor)),
               std::max(1, static_cast<int>(shown.height() * factor)));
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
  const files::ReadOutcome read = files::ReadWholeFile(pathBytes, kMaxPictureFileBytes, bytes);
  // The picture shown stays; the line under it says why the new one is not.
  if (!read.Ok() || bytes.empty()) {
    refusal_ = read.Ok() ? PreviewRefusal::kEmpty : PreviewRefusal::kUnreadable;
    details_ = QString::fromStdString(plakor::RefusalText(refusal_, {}, kMaxDecodedPixels));
    note_.clear();
    update();
    return false;
  }
  pendingFileBytes_ = read.fileBytes;
  const bool loaded = LoadPictureData(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
  pendingFileBytes_ = 0;
  return loaded;
}

bool CPicturePreview::LoadPictureData(const QByteArray& data) {
  ReleasePicture();
  refusal_ = PreviewRefusal::kNone;
  details_.clear();
  note_.clear();
  facts_ = {};
  facts_.format = plakor::FormatOf(Bytes(data));
  facts_.fileBytes = pendingFileBytes_ != 0 ? pendingFileBytes_ : static_cast<std::uint64_t>(data.size());
  if (const PreviewRefusal early = plakor::CheckPictureBytes(Bytes(data)); early != PreviewRefusal::kNone)
    return Refuse(early, data);

  bool loaded = false;
  if (facts_.format == plakor::PictureFormat::kGif) {
    loaded = LoadGif(data);
  } else {
    // Anything else is told by its content, whatever the file is called; the
    // boxes take JPEG and BMP besides GIF, so nothing else is shown.
    QBuffer probe;
    probe.setData(data);
    probe.open(QIODevice::ReadOnly);
    const QByteArray format = QImageReader::imageFormat(&probe);
    if (format != "jpeg" && format != "bmp") return Refuse(PreviewRefusal::kNotAPicture, data);
    loaded = LoadStill(data, format.constData());
  }
  if (!loaded) return false;
  facts_.width = static_cast<std::uint32_t>(pictureSize_.width());
  facts_.height = static_cast<std::uint32_t>(pictureSize_.height());
  details_ = QString::fromStdString(plakor::DescribePicture(facts_));
  // A picture cut short shows as far as it goes, and says so.
  QStringList notes;
  if (const auto cut = plakor::CutShortNote(Bytes(data))) notes << QString::fromStdString(*cut);
  if (const auto air = plakor::AirLimitNote(facts_.fileBytes)) notes << QString::fromStdString(*air);
  note_ = notes.join(QStringLiteral("; "));
  update();
  return true;
}

bool CPicturePreview::Refuse(PreviewRefusal refusal, const QByteArray& data) {
  ReleasePicture();
  refusal_ = refusal;
  details_ = QString::fromStdString(plakor::RefusalText(refusal, facts_, kMaxDecodedPixels, Bytes(data)));
  if (const auto note = plakor::AirLimitNote(facts_.fileBytes)) note_ = QString::fromStdString(*note);
  update();
  return false;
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
  const bool cut = facts_.format == plakor::PictureFormat::kJpeg && !plakor::JpegEndsWhole(Bytes(data));
  if (size.isEmpty()) return Refuse(cut ? PreviewRefusal::kCut : PreviewRefusal::kUndecodable, data);
  facts_.width = static_cast<std::uint32_t>(size.width());
  facts_.height = static_cast<std::uint32_t>(size.height());
  const QSize decodedSize = Bounded(size);
  if (decodedSize != size) {
    // JPEG decodes straight to the smaller size; others would need the
    // whole picture in memory first.
    if (Pixels(size) > kMaxDecodedPixels && !reader.supportsOption(QImageIOHandler::ScaledSize))
      return Refuse(PreviewRefusal::kOverPixelBound, data);
    reader.setScaledSize(decodedSize);
  }
  QImage image = reader.read();
  if (image.isNull()) return Refuse(cut ? PreviewRefusal::kCut : PreviewRefusal::kUndecodable, data);
  still_ = std::move(image);
  facts_.frames = 1;
  MakeCanvas(size);
  return true;
}

bool CPicturePreview::LoadGif(const QByteArray& data) {
  const auto layout = picture::WalkGif(Bytes(data));
  if (!layout || layout->graphicBlocks.empty())
    return Refuse(layout && layout->reachedTrailer ? PreviewRefusal::kUndecodable : PreviewRefusal::kCut, data);
  const QSize size(layout->screen.width, layout->screen.height);
  facts_.width = layout->screen.width;
  facts_.height = layout->screen.height;
  if (size.isEmpty()) return Refuse(PreviewRefusal::kUndecodable, data);
  if (Pixels(size) > kMaxDecodedPixels) return Refuse(PreviewRefusal::kOverPixelBound, data);

  // Plain Text Extensions count as graphic blocks but draw nothing: Qt's
  // reader skips them, as viewers do, so only images become frames.
  std::vector<std::chrono::milliseconds> durations;
  for (const auto& block : layout->graphicBlocks)
    if (block.isImage) durations.push_back(FrameDuration(block.delay));
  if (durations.empty()) return Refuse(PreviewRefusal::kUndecodable, data);

  // Whether the first two frames decode decides between a still picture and
  // an animation; playing decodes again, at the size shown.
  GifFrameSource probe(data, Bounded(size) != size ? Bounded(size) : QSize(), kAllocationLimitMegabytes);
  QImage first;
  if (!probe.ReadNext(first)) return Refuse(layout->reachedTrailer ? PreviewRefusal::kUndecodable : PreviewRefusal::kCut, data);
  QImage second;
  facts_.frames = static_cast<int>(durations.size());
  if (durations.size() == 1 || !probe.ReadNext(second)) {
    // One picture, or only one that decodes: a still picture.
    still_ = std::move(first);
    MakeCanvas(size);
    return true;
  }
  gifData_ = data;
  frameDurations_ = std::move(durations);
  MakeCanvas(size);
  StartFrames();
  return true;
}

QSize CPicturePreview::ShownSize() const {
  const QRect target = FitPicture(pictureSize_, DrawingArea());
  return Bounded(target.isEmpty() ? pictureSize_ : target.size());
}

void CPicturePreview::MakeCanvas(QSize pictureSize) {
  pictureSize_ = pictureSize;
  canvas_ = QImage(ShownSize(), QImage::Format_RGB32);
  canvas_.fill(palette().color(backgroundRole()));
  stillDrawn_ = false;
  update();
}

void CPicturePreview::DrawOnCanvas(const QImage& picture) {
  if (picture.size() == canvas_.size() && picture.format() == QImage::Format_RGB32) {
    canvas_ = picture;  // shared, not copied
  } else {
    canvas_.fill(palette().color(backgroundRole()));
    QPainter painter(&canvas_);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(canvas_.rect(), picture);
  }
  update();
}

void CPicturePreview::StartFrames() {
  shownFrameSize_ = FrameSizeWithinCache(canvas_.size(), frameDurations_.size());
  frames_ = std::make_unique<GifFrameSource>(gifData_, shownFrameSize_ != pictureSize_ ? shownFrameSize_ : QSize(),
                                             kAllocationLimitMegabytes);
  shownFrames_.clear();
  decodedFrames_ = 0;
  currentFrame_ = -1;
}

void CPicturePreview::FitToArea() {
  if (!HasCanvas() || ShownSize() == canvas_.size()) return;
  canvas_ = QImage(ShownSize(), QImage::Format_RGB32);
  canvas_.fill(palette().color(backgroundRole()));
  if (frames_) {
    // Frames are kept at the size shown: decode them afresh at the new one.
    const bool wasPlaying = playing_ && !paused_;
    scheduler_->Cancel();
    StartFrames();
    if (playing_ && !AdvanceFrame()) {
      StopAnimation();
    } else if (wasPlaying) {
      ScheduleNextFrame();
    }
  } else if (stillDrawn_) {
    DrawOnCanvas(still_);
  }
  update();
}

void CPicturePreview::ShowPicture() {
  if (!HasCanvas()) return;
  if (!frames_) {
    if (!still_.isNull()) {
      DrawOnCanvas(still_);
      stillDrawn_ = true;
    }
    return;
  }
  if (playing_) return;
  if (currentFrame_ < 0 && !AdvanceFrame()) return;
  playing_ = true;
  paused_ = false;
  ScheduleNextFrame();
}

bool CPicturePreview::AdvanceFrame() {
  const int count = static_cast<int>(frameDurations_.size());
  int next = currentFrame_ + 1 < count ? currentFrame_ + 1 : 0;
  if (next < static_cast<int>(shownFrames_.size())) {
    currentFrame_ = next;
    DrawOnCanvas(shownFrames_[static_cast<std::size_t>(next)]);
    return true;
  }
  if (next == 0) frames_->Restart();  // the screen starts blank again
  QImage decoded;
  if (!frames_->ReadNext(decoded)) {
    if (next == 0) return false;
    // A frame that will not decode ends the loop: the first frame follows.
    frameDurations_.resize(static_cast<std::size_t>(next));
    frames_->Restart();
    if (!frames_->ReadNext(decoded)) return false;
    next = 0;
    shownFrames_.clear();
  }
  ++decodedFrames_;
  // Composed once on the background at the shown size: a step is then one copy.
  QImage composed(shownFrameSize_, QImage::Format_RGB32);
  composed.fill(palette().color(backgroundRole()));
  {
    QPainter painter(&composed);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(composed.rect(), decoded);
  }
  if (next == static_cast<int>(shownFrames_.size())) shownFrames_.push_back(composed);
  currentFrame_ = next;
  DrawOnCanvas(composed);
  return true;
}

bool CPicturePreview::CanBeSeen() const {
  return isVisible() && !(window()->windowState() & Qt::WindowMinimized);
}

void CPicturePreview::StepAnimation() {
  if (!CanBeSeen()) {
    paused_ = true;  // no more steps until it can be seen again
    return;
  }
  if (!AdvanceFrame()) {
    StopAnimation();
    return;
  }
  ScheduleNextFrame();
}

void CPicturePreview::ScheduleNextFrame() {
  scheduler_->Schedule(frameDurations_[static_cast<std::size_t>(currentFrame_)], [this] { StepAnimation(); });
}

void CPicturePreview::ResumeIfSeen() {
  if (!playing_ || !paused_ || !CanBeSeen()) return;
  paused_ = false;
  StepAnimation();
}

void CPicturePreview::WatchWindow() {
  QObject* top = window();
  if (top == watchedWindow_) return;
  if (watchedWindow_) watchedWindow_->removeEventFilter(this);
  watchedWindow_ = top;
  top->installEventFilter(this);
}

void CPicturePreview::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  WatchWindow();
  ResumeIfSeen();
}

void CPicturePreview::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  if (playing_ && !paused_) {
    scheduler_->Cancel();
    paused_ = true;
  }
}

bool CPicturePreview::eventFilter(QObject* watched, QEvent* event) {
  if (watched == watchedWindow_ && event->type() == QEvent::WindowStateChange) {
    if (window()->windowState() & Qt::WindowMinimized) {
      if (playing_ && !paused_) {
        scheduler_->Cancel();
        paused_ = true;
      }
    } else {
      ResumeIfSeen();
    }
  }
  return QWidget::eventFilter(watched, event);
}

void CPicturePreview::StopAnimation() {
  scheduler_->Cancel();
  playing_ = false;
  paused_ = false;
}

void CPicturePreview::ReleasePicture() {
  StopAnimation();
  frames_.reset();
  frameDurations_.clear();
  shownFrames_.clear();
  gifData_.clear();
  still_ = QImage();
  canvas_ = QImage();
  stillDrawn_ = false;
  currentFrame_ = -1;
  decodedFrames_ = 0;
  pictureSize_ = QSize();
  // A reason stays for the operator to read; details of a picture go with it.
  if (refusal_ == PreviewRefusal::kNone) {
    details_.clear();
    note_.clear();
  }
  update();
}

void CPicturePreview::SetDrawingArea(const QRect& area) {
  drawingArea_ = area;
  FitToArea();
  update();
}

int CPicturePreview::DetailsHeight() const { return kDetailsLines * fontMetrics().height() + 2 * kDetailsMargin; }

QRect CPicturePreview::DrawingArea() const {
  if (!drawingArea_.isNull()) return drawingArea_;
  return QRect(0, 0, width(), std::max(0, height() - DetailsHeight()));
}

QRect CPicturePreview::PictureTarget() const {
  return HasCanvas() ? FitPicture(pictureSize_, DrawingArea()) : QRect();
}

std::chrono::milliseconds CPicturePreview::FrameDuration(std::uint32_t delay) {
  // A frame without a control extension plays like one with delay 0, as
  // viewers do, instead of holding the animation for good.
  if (delay == picture::kNoGifDelay || delay < kShortestDelay) return kShortDelay;
  return std::chrono::milliseconds(std::int64_t{delay} * 10);
}

void CPicturePreview::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (drawingArea_.isNull()) FitToArea();
}

void CPicturePreview::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect target = PictureTarget();
  if (HasCanvas() && !target.isEmpty()) {
    if (target.size() == canvas_.size()) {
      painter.drawImage(target.topLeft(), canvas_);
    } else {
      painter.setRenderHint(QPainter::SmoothPixmapTransform);
      painter.drawImage(target, canvas_);
    }
  }
  // The whole text where the line is too narrow for it.
  const QString tip = note_.isEmpty() ? details_ : details_ + '\n' + note_;
  if (toolTip() != tip) setToolTip(tip);
  if (details_.isEmpty() && note_.isEmpty()) return;
  const int line = fontMetrics().height();
  const int top = height() - DetailsHeight() + kDetailsMargin;
  const QRect first(kDetailsMargin, top, width() - 2 * kDetailsMargin, line);
  painter.setPen(refusal_ == PreviewRefusal::kNone ? palette().color(QPalette::WindowText) : kWarningColour);
  painter.drawText(first, Qt::AlignLeft | Qt::AlignVCenter, fontMetrics().elidedText(details_, Qt::ElideRight, first.width()));
  if (note_.isEmpty()) return;
  const QRect second = first.translated(0, line);
  painter.setPen(kWarningColour);
  painter.drawText(second, Qt::AlignLeft | Qt::AlignVCenter, fontMetrics().elidedText(note_, Qt::ElideRight, second.width()));
}
