#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QSize>
#include <memory>

// The frames of an animated GIF as a viewer shows them, decoded one at a time
// by Qt's GIF reader (which places each frame and applies the disposal of the
// one before). Only the encoded bytes and the reader's own state are kept, so
// a long animation costs no more memory than a short one.
class GifFrameSource {
 public:
  // `scaledSize` empty: frames at the logical screen size.
  GifFrameSource(QByteArray data, QSize scaledSize, int allocationLimitMegabytes);

  // The next frame; false at the end of the file or at a frame that will not decode.
  bool ReadNext(QImage& frame);
  // Back to the first frame, with a blank screen.
  void Restart();

 private:
  QByteArray data_;
  QSize scaledSize_;
  int allocationLimitMegabytes_;
  std::unique_ptr<QBuffer> buffer_;
  std::unique_ptr<QImageReader> reader_;
};
