/*
 * The argument check and output folder for screenshot programs, then the saving of each image.
 * Every saved path is printed on standard output, and errors go to standard error.
 */
#include "common/ui/uikit/Screenshots.h"

#include <cstdio>

namespace uikit {

int PrepareScreenshotFolder(int argc, char** argv, QDir& folder) {
  const char* program = argc > 0 ? argv[0] : "screenshots";
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", program);
    return 2;
  }
  // mkpath also succeeds when the folder already exists.
  folder = QDir(QString::fromLocal8Bit(argv[1]));
  if (!QDir().mkpath(folder.path())) {
    std::fprintf(stderr, "%s: cannot make %s\n", program, argv[1]);
    return 1;
  }
  return 0;
}

bool SaveScreenshot(const QImage& image, const QDir& folder, const char* name) {
  // QImage::save picks the format from the suffix of `name`.
  const QString path = folder.filePath(QString::fromUtf8(name));
  if (!image.save(path)) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
  }
  std::printf("%s\n", qPrintable(path));
  return true;
}

}  // namespace uikit
