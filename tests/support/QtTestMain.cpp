// The main of every GoogleTest suite that needs Qt: an application object
// around the tests (widgets on Qt's offscreen platform) and per-user
// settings in a folder of the run's own.
#include <gtest/gtest.h>

#include <QApplication>

#include "tests/support/IsolatedSettings.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const testsupport::IsolatedSettings settings;
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
