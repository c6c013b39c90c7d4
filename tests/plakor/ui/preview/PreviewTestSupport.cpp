/*
 * Builds picture fixtures for the preview tests in memory: SolidPicture fills an image with one
 * colour and encodes it through Qt's image writer into a buffer, and FromBytes copies a byte
 * vector into a QByteArray.
 */
#include "tests/plakor/ui/preview/PreviewTestSupport.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

namespace previewtest {

QByteArray SolidPicture(QSize size, QColor colour, const char* format) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  writer.setQuality(95);
  if (!writer.write(image)) return {};
  return bytes;
}

QByteArray FromBytes(const std::vector<std::uint8_t>& bytes) {
  return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

}  // namespace previewtest
