/*
 * Keeps a GIF's encoded bytes and reads frames from them through a Qt image reader on an in-memory
 * read-only buffer. The constructor sets the reader up through Restart, and ReadNext then takes
 * frames in file order.
 */
#include "plakor/ui/preview/GifFrameSource.h"

GifFrameSource::GifFrameSource(QByteArray data, QSize scaledSize, int allocationLimitMegabytes)
    : data_(std::move(data)), scaledSize_(scaledSize), allocationLimitMegabytes_(allocationLimitMegabytes) {
  Restart();
}

void GifFrameSource::Restart() {
  reader_.reset();  // the reader holds the buffer; drop it first
  buffer_ = std::make_unique<QBuffer>(&data_);
  buffer_->open(QIODevice::ReadOnly);
  reader_ = std::make_unique<QImageReader>(buffer_.get(), QByteArrayLiteral("gif"));
  reader_->setAllocationLimit(allocationLimitMegabytes_);
  if (!scaledSize_.isEmpty()) reader_->setScaledSize(scaledSize_);
}

bool GifFrameSource::ReadNext(QImage& frame) {
  // ReadNext only assigns `frame` on success, so at the end, or at a frame that fails, the
  // caller's last image stays as it was.
  if (!reader_->canRead()) return false;
  QImage next = reader_->read();
  if (next.isNull()) return false;
  frame = std::move(next);
  return true;
}
