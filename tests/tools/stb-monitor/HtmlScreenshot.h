#pragma once

// Draws an HTML file with headless Chromium into a PNG: no network, no
// profile of the user's, no background traffic.

#include <string>

#include "tests/support/ChildProcess.h"

namespace stbmon::test {

inline constexpr const char* kChromium = "/usr/bin/chromium";

// Empty on success, else what failed.
inline std::string Screenshot(const std::string& page, const std::string& png, const std::string& profile) {
  std::string out;
  std::string err;
  const auto status = testsupport::RunToEnd(
      kChromium,
      {"--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
       "--disable-background-networking", "--disable-component-update", "--disable-sync",
       "--hide-scrollbars", "--user-data-dir=" + profile, "--window-size=1100,1500", "--screenshot=" + png,
       "file://" + page},
      &out, &err);
  if (!status || *status != 0) return "chromium failed: " + err;
  return {};
}

}  // namespace stbmon::test
