// Widget tests need a QApplication around GoogleTest; the per-user settings
// go to a folder of the test's own.
#include <gtest/gtest.h>

#include <cstdlib>

#include <QApplication>

#include "tests/support/TempDir.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  testsupport::TempDir config("tidewell_ui_config");
  setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Tidewell"));
  return RUN_ALL_TESTS();
}
