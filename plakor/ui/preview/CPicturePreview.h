#pragma once

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QString>
#include <QWidget>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

class FrameScheduler;
class GifFrameSource;

// Shows an ad's picture: a JPEG, BMP or single-picture GIF as a still
// picture, a GIF with several pictures as an endless animation. Pictures
// larger than the drawing area are shrunk to fit; smaller ones are drawn
// unscaled at the top-left corner. Everything runs on the UI thread: a
// timer steps the animation, and a paint only ever sees whole frames.
// The control never resizes itself to the picture: the owner's layout
// gives it its place, and that place is the drawing area unless the owner
// sets another.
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
  // Frame delays in hundredths of a second below this play as kShortDelay.
  static constexpr unsigned kShortestDelay = 5;
  static constexpr std::chrono::milliseconds kShortDelay{100};

  explicit CPicturePreview(QWidget* parent = nullptr);
  // For tests: a hand-driven clock in place of the timer.
  CPicturePreview(std::unique_ptr<FrameScheduler> scheduler, QWidget* parent);
  ~CPicturePreview() override;

  // Reads the file (read-only) and loads it. False when the file cannot be
  // read (the previous picture then stays as it was) or its bytes cannot be
  // shown (the control is then empty).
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
  // the control's own client area serves.
  void SetDrawingArea(const QRect& area);
  QRect DrawingArea() const;

  bool HasCanvas() const { return !canvas_.isNull(); }
  bool IsAnimated() const { return frames_ != nullptr; }
  bool IsPlaying() const { return playing_; }
  // Size of the loaded picture in pixels (the GIF's logical screen).
  QSize PictureSize() const { return pictureSize_; }
  // What a paint copies to the screen (null without a canvas).
  const QImage& Canvas() const { return canvas_; }
  // Where a paint puts the canvas (empty without one).
  QRect PictureTarget() const;
  // Index of the animation frame on the canvas; -1 before the first.
  int CurrentFrame() const { return currentFrame_; }
  // How long a frame of this delay (hundredths of a second) stays on screen.
  static std::chrono::milliseconds FrameDuration(std::uint32_t delay);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool LoadStill(const QByteArray& data, const char* format);
  bool LoadGif(const QByteArray& data);
  void MakeCanvas(QSize pictureSize, QSize canvasSize);
  void DrawOnCanvas(const QImage& picture);
  bool AdvanceFrame();
  void StepAnimation();
  void ScheduleNextFrame();

  std::unique_ptr<FrameScheduler> scheduler_;
  QRect drawingArea_;
  QSize pictureSize_;
  QImage canvas_;
  QImage still_;
  std::unique_ptr<GifFrameSource> frames_;
  std::vector<std::chrono::milliseconds> frameDurations_;  // of the playable frames, in file order
  QImage frame_;  // the animation frame on the canvas
  int currentFrame_ = -1;
  bool playing_ = false;
};
