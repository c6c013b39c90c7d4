#pragma once

#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempDir.h"

namespace testsupport {

// Per-user settings (QSettings) go to a folder of the test run's own while
// this lives, never to the user's.
class IsolatedSettings {
 public:
  IsolatedSettings() : folder_("headend-test-settings"), environment_{{"XDG_CONFIG_HOME", folder_.Path().c_str()}} {}

 private:
  TempDir folder_;
  ScopedEnvironment environment_;
};

}  // namespace testsupport
