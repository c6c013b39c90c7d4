#pragma once

// CPicturePreview: the ad editor's picture preview, a still or animated picture.

#include <QByteArray>
#include <QImage>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "plakor/config/PictureFacts.h"

class FrameScheduler;
class GifFrameSource;

// Shows an ad's picture: a JPEG, BMP or single-picture GIF as a still
// picture, a GIF with several pictures as an endless animation. Pictures
// larger than the drawing area are shrunk to fit; smaller ones are drawn
// unscaled at the top-left corner. Under the picture a line gives its
// format, size, frame count and file size, or says why nothing is shown.
//
// Everything runs on the UI thread. The canvas is kept at the size it is
// shown, so a paint is one plain copy; an animation's frames are decoded
// once and kept, at that size or, for an animation too long for
// kMaxFrameCacheBytes, smaller (drawn stretched), and a timer only picks the
// next one. The animation pauses while the control cannot be
// seen (hidden, or its window minimised) and goes on when it can.
class CPicturePreview : public QWidget {
  Q_OBJECT

 public:
  // Largest file read: far above any picture the boxes take.
  static constexpr qint64 kMaxPictureFileBytes = 64 * 1024 * 1024;
  // A picture larger than this is refused rather than decoded.
  static constexpr qint64 kMaxDecodedPixels = 8 * 1024 * 1024;
  // The canvas holds at most this many pixels; larger pictures are kept
  // scaled down (the preview shows them shrunk anyway).
  static constexpr qint64 kMaxCanvasPixels = 2048 * 2048;
  // Every frame is kept decoded within this; a long animation keeps its
  // frames smaller than shown instead of decoding them again every loop.
  static constexpr qint64 kMaxFrameCacheBytes = 96 * 1024 * 1024;
  // Frame delays in hundredths of a second below this play as kShortDelay.
  static constexpr unsigned kShortestDelay = 5;
  static constexpr std::chrono::milliseconds kShortDelay{100};

  explicit CPicturePreview(QWidget* parent = nullptr);
  // For tests: a hand-driven clock in place of the timer.
  CPicturePreview(std::unique_ptr<FrameScheduler> scheduler, QWidget* parent);
  ~CPicturePreview() override;

  // Reads the file (read-only) and loads it. False when the file cannot be
  // read (the previous picture then stays as it was) or its bytes cannot be
  // shown (the control is then empty, saying why).
  bool LoadPictureFile(const QString& path);
  // The same for a path given as the file system's bytes, which need not be
  // UTF-8 (a GBK name from the boxes' workstations).
  bool LoadPictureFile(const std::string& pathBytes);
  // Releases the previous picture and loads this one; false: the control is empty.
  bool LoadPictureData(const QByteArray& data);
  // Draws a still picture, or starts the animation of an animated GIF.
  void ShowPicture();
  // Ends the animation at once; the frame shown stays on the canvas.
  void StopAnimation();
  // Stops the animation and forgets the picture; the control is empty.
  void ReleasePicture();

  // The rectangle the picture may be drawn into. Unset (a null rectangle),
  // the control's client area above the details line serves.
  void SetDrawingArea(const QRect& area);
  QRect DrawingArea() const;
  // Height of the details line under the picture.
  int DetailsHeight() const;

  bool HasCanvas() const { return !canvas_.isNull(); }
  bool IsAnimated() const { return frames_ != nullptr; }
  bool IsPlaying() const { return playing_; }
  // Whether a playing animation waits for the control to be seen again.
  bool IsPaused() const { return paused_; }
  // Size of the loaded picture in pixels (the GIF's logical screen).
  QSize PictureSize() const { return pictureSize_; }
  // What a paint copies to the screen (null without a canvas).
  const QImage& Canvas() const { return canvas_; }
  // Where a paint puts the canvas (empty without one).
  QRect PictureTarget() const;
  // Index of the animation frame on the canvas; -1 before the first.
  int CurrentFrame() const { return currentFrame_; }
  // The line under the picture: its details, or why nothing is shown.
  QString Details() const { return details_; }
  // The second line: a file cut short, or longer than goes on the air; empty
  // for a whole picture that fits.
  QString Note() const { return note_; }
  plakor::PreviewRefusal Refusal() const { return refusal_; }
  // Frames decoded so far for the current shown size (tests, benchmarks).
  int DecodedFrames() const { return decodedFrames_; }
  // The size an animation's frames are kept at: the shown size, or smaller
  // where all of them would not fit kMaxFrameCacheBytes.
  QSize KeptFrameSize() const { return shownFrameSize_; }
  // How long a frame of this delay (hundredths of a second) stays on screen.
  static std::chrono::milliseconds FrameDuration(std::uint32_t delay);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool LoadStill(const QByteArray& data, const char* format);
  bool LoadGif(const QByteArray& data);
  bool Refuse(plakor::PreviewRefusal refusal, const QByteArray& data);
  void MakeCanvas(QSize pictureSize);
  void DrawOnCanvas(const QImage& picture);
  QSize ShownSize() const;
  void FitToArea();
  void StartFrames();
  bool AdvanceFrame();
  void StepAnimation();
  void ScheduleNextFrame();
  bool CanBeSeen() const;
  void ResumeIfSeen();
  void WatchWindow();

  std::unique_ptr<FrameScheduler> scheduler_;
  QRect drawingArea_;
  QSize pictureSize_;
  QImage canvas_;
  QImage still_;  // decoded, at most kMaxCanvasPixels
  QByteArray gifData_;
  std::unique_ptr<GifFrameSource> frames_;
  std::vector<std::chrono::milliseconds> frameDurations_;  // of the playable frames, in file order
  std::vector<QImage> shownFrames_;  // decoded at shownFrameSize_, composed on the background; all of them fit
  QSize shownFrameSize_;
  bool stillDrawn_ = false;
  std::uint64_t pendingFileBytes_ = 0;  // length of the file being loaded; 0: from memory
  int decodedFrames_ = 0;
  int currentFrame_ = -1;
  bool playing_ = false;
  bool paused_ = false;
  QPointer<QObject> watchedWindow_;  // the window whose minimising pauses the animation
  plakor::PictureFacts facts_;
  plakor::PreviewRefusal refusal_ = plakor::PreviewRefusal::kNone;
  QString details_;
  QString note_;
};
