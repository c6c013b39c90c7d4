#pragma once

#include <QDir>
#include <QImage>

namespace uikit {

// The command line of every screenshot renderer: `PROG OUTPUT_FOLDER`. Makes
// the folder and puts it into `folder`; returns the exit code to end with
// when it cannot (2: wrong arguments, 1: no folder), 0 when ready. Messages
// go to standard error.
int PrepareScreenshotFolder(int argc, char** argv, QDir& folder);

// Writes `image` as `name` in `folder` and prints its path; false, after a
// message, when it cannot.
bool SaveScreenshot(const QImage& image, const QDir& folder, const char* name);

}  // namespace uikit
